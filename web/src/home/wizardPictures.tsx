// The wizard's pictures: the sample crawl of "Build it here", the online sheet
// of "Collect it online", and the film and season cards' moving pictures.
import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";

const prefersReducedMotion = () =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

const sampleSections: readonly { heading: string; lines: readonly [string, string][] }[] = [
  {
    heading: "Cast",
    lines: [
      ["Mara Quell", "Ines Albarrán"],
      ["The Ferryman", "Tobias Wrenn"],
      ["", "Jun Okafor"],
    ],
  },
  {
    heading: "Camera",
    lines: [
      ["Director of Photography", "Halvard Brix"],
      ["First Assistant Camera", "Lea Moreau"],
    ],
  },
  {
    heading: "Sound",
    lines: [
      ["Production Sound Mixer", "Odile Fenn"],
      ["Boom Operator", "Kasper Lind"],
    ],
  },
];

/** Heading and role lines, a line without a role joined to the one before it. */
function crawlLines(sections: typeof sampleSections) {
  return sections.map((s) => {
    const lines: { role: string; name: string }[] = [];
    for (const [role, name] of s.lines) {
      const last = lines[lines.length - 1];
      if (role === "" && last) last.name = `${last.name} • ${name}`;
      else lines.push({ role, name });
    }
    return { heading: s.heading, lines };
  });
}

export function SampleCrawl() {
  const sections = crawlLines(sampleSections);
  if (sections.length === 0) {
    return (
      <div className="crawl-empty">
        <span className="crawl-cursor" />
        An empty page.
      </div>
    );
  }
  const count = sections.reduce((n, s) => n + 1 + s.lines.length, 0);
  const once = sections.map((s, k) => (
    <div className="crawl-section" key={k}>
      <div className="crawl-heading">{s.heading}</div>
      {s.lines.map((l, j) => (
        <div className="crawl-line" key={j}>
          <span className="crawl-role">{l.role}</span>
          <span className="crawl-name">{l.name}</span>
        </div>
      ))}
    </div>
  ));
  return (
    <div className="crawl-frame" aria-hidden="true">
      <div className="crawl-roll" style={{ animationDuration: `${count * 2.6}s` }}>
        {once}
        {once}
      </div>
    </div>
  );
}

export function CollectMock() {
  const rows: [string, string, string?][] = [
    ["Director of Photography", "Halvard Brix"],
    ["Gaffer", "Rui Santos", "Ruy Santos"],
    ["Key Grip", "Ama Boateng"],
  ];
  return (
    <div className="collect-sheet" aria-hidden="true">
      <div className="collect-band">Camera &amp; Lighting</div>
      {rows.map(([role, name, was], k) => (
        <div className="collect-row" key={k}>
          <span className="collect-num">{k + 1}</span>
          <span className="collect-role">{role}</span>
          <span className="collect-name">
            {was && <s className="collect-was">{was}</s>}
            {name}
          </span>
        </div>
      ))}
      <div className="collect-band">Sound</div>
      <div className="collect-row">
        <span className="collect-num">4</span>
        <span className="collect-role">Boom Operator</span>
        <span className="collect-name collect-typing">Kasper Lind</span>
      </div>
    </div>
  );
}

/** The film card's rolling credits; its speed follows the picture's height. */
export function FilmPicture() {
  const box = useRef<HTMLDivElement>(null);
  const roll = useRef<HTMLDivElement>(null);
  const [style, setStyle] = useState<CSSProperties>({});
  useLayoutEffect(() => {
    const h = box.current?.clientHeight ?? 0;
    const travel = (roll.current?.scrollHeight ?? 0) + h;
    if (h > 0 && travel > 0) {
      setStyle({ ["--wp-travel" as string]: `${travel}px`, animationDuration: `${travel / (0.095 * h)}s` });
    }
  }, []);
  return (
    <div className="wp-film" ref={box} aria-hidden="true">
      <div className="wp-roll" ref={roll} style={style}>
        {crawlLines(sampleSections).map((s, k) => (
          <div className="wp-sec" key={k}>
            <div className="wp-head">{s.heading}</div>
            {s.lines.map((l, j) => (
              <div className="wp-line" key={j}>
                <span>{l.role}</span>
                <span>{l.name}</span>
              </div>
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

/** Episode cards that change every 3.5 s unless motion is reduced. */
export function SeasonPicture() {
  const [n, setN] = useState(1);
  useEffect(() => {
    if (prefersReducedMotion()) return;
    const t = setInterval(() => setN((v) => (v % 3) + 1), 3500);
    return () => clearInterval(t);
  }, []);
  return (
    <div className="wp-season" aria-hidden="true">
      <div className="wp-ep">
        <span className="wp-corner">S1 · E0{n}</span>
        <span className="wp-ep-title">Episode {n}</span>
      </div>
    </div>
  );
}
