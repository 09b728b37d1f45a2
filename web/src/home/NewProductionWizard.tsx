// The new-production wizard: where the credits come from, what is being made,
// the format, and the template to build from; it ends by handing the request
// to the home screen's create operation.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { framePresets, frameRates, type OpeningCredits, type RollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { chooseIntakeFiles, intakeFileFromFile } from "../reading/fileSources";
import { intakeReader, type IntakeReader } from "../reading/intakeReader";
import type { IntakeFile } from "../reading/intakeTypes";
import { GlowFrame } from "../intake/glow";
import { IntakeCard } from "../intake/IntakeCard";
import { innerDialogOpen } from "../intake/innerDialogs";
import { IntakeVeil } from "../intake/IntakePanel";
import { useFileDrop } from "../intake/useFileDrop";
import { useWizardIntake } from "../intake/useWizardIntake";
import { WizardFilesStep } from "../intake/WizardFilesStep";
import { cloudConfigured } from "../cloud";
import { HintDot } from "../ui/HintDot";
import { LabeledField, SelectField } from "../ui/fields";
import { NumberField } from "../ui/NumberField";
import { useFocusTrap } from "../ui/useFocusTrap";
import {
  aspectBox,
  aspectLabel,
  configAfterChoice,
  createButtonLabel,
  defaultConfigFor,
  defaultName,
  filmRequest,
  frameRateLabel,
  kindAfterFilmType,
  mapKind,
  readyToCreate,
  stepHeader,
  stepTitle,
  templateCards,
  type FilmType,
  type Making,
  type NewProductionRequest,
  type WizardKind,
} from "./wizardModel";

export const noCloudSeason = "A TV season lives online, and this build has no cloud.";
export const noCloudCollect = "Collecting the names online needs the cloud, and this build has no cloud.";
export const handOverMs = 240;

export interface NewProductionWizardProps {
  onCancel: () => void;
  onCreate: (request: NewProductionRequest) => void;
  /** Reads the user's files; the application's reader unless a test gives one. */
  reader?: IntakeReader;
  /** The intake open dialog; the application's unless a test gives one. */
  chooseFiles?: () => Promise<IntakeFile[] | null>;
}

export const wizardFilesLine = "Nothing left this computer.";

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

function SampleCrawl() {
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

function CollectMock() {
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
function FilmPicture() {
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
function SeasonPicture() {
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

function Segmented<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly [T, string][];
  onChange: (v: T) => void;
}) {
  return (
    <div className="segbar" role="group" aria-label={label}>
      {options.map(([v, text]) => (
        <button
          key={v}
          type="button"
          className={`seg-b${v === value ? " on" : ""}`}
          aria-pressed={v === value}
          onClick={() => onChange(v)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

const customPreset = "custom";

export function NewProductionWizard({
  onCancel,
  onCreate,
  reader = intakeReader,
  chooseFiles = chooseIntakeFiles,
}: NewProductionWizardProps) {
  const [step, setStep] = useState(0);
  const [kind, setKind] = useState<WizardKind | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [name, setName] = useState("");
  const [config, setConfig] = useState<RollConfig>(() => defaultConfigFor("film", "live"));
  const [making, setMaking] = useState<Making>("film");
  const [openingCredits, setOpeningCredits] = useState<OpeningCredits>("end");
  const [filmType, setFilmType] = useState<FilmType>("live");
  const [filesMode, setFilesMode] = useState(false);
  const trap = useFocusTrap(() => !innerDialogOpen() && onCancel(), !leaving);

  const picture = filmType === "live" ? undefined : filmType;
  const base = useMemo(
    () => buildNewRoll({ config, kind: "files", openingCredits, ...(picture ? { picture } : {}) }),
    [config, openingCredits, picture],
  );
  const intake = useWizardIntake({ reader, base });

  const enterFiles = () => {
    setKind("files");
    setFilesMode(true);
    setStep(3);
  };
  const takeFiles = (files: IntakeFile[]) => {
    enterFiles();
    intake.take(files);
  };
  const chooseMore = async () => {
    const files = await chooseFiles();
    if (files?.length) takeFiles(files);
  };
  const dragging = useFileDrop((files) => takeFiles(files.map(intakeFileFromFile)), !leaving);

  const choose = (next: Making) => {
    if (next !== making) setOpeningCredits(next === "film" ? "end" : "start");
    setMaking(next);
    setKind((k) => mapKind(k, next));
    setConfig((c) => configAfterChoice(c, next, filmType));
    setStep(2);
  };

  const chooseFilmType = (t: FilmType) => {
    setFilmType(t);
    setKind((k) => kindAfterFilmType(k, t));
    setConfig((c) => configAfterChoice(c, making, t));
  };

  const filesRoll = intake.made ? { credits: intake.credits, songs: intake.songs, songQuestionsOpen: 0 } : null;
  const ready = readyToCreate({ kind, leaving, creating: false, filesRoll }) && !(kind === "files" && intake.reading);

  const create = async () => {
    if (!ready) return;
    const request = filmRequest({ kind, name, config, openingCredits, filmType });
    if (kind === "files" && intake.made) {
      const made = intake.made;
      request.roll = made.roll;
      request.blocks = made.roll.blocks;
      if (made.roll.intake) request.intake = made.roll.intake;
      if (made.roll.sources) request.sources = made.roll.sources;
      if (made.roll.musicNotes) request.musicNotes = made.roll.musicNotes;
      request.landing = {
        files: intake.readCount,
        credits: intake.credits,
        songs: intake.songs,
        sections: intake.sections,
        review: made.review,
        fileFor: await intake.bytesByRead(),
      };
    }
    if (request.landing && !prefersReducedMotion()) {
      setLeaving(true);
      setTimeout(() => onCreate(request), handOverMs);
    } else onCreate(request);
  };

  const preset = framePresets.find((p) => p.width === config.width && p.height === config.height);
  const box = aspectBox(config.width, config.height);
  const setSize = (width: number, height: number) => setConfig((c) => ({ ...c, width, height }));

  return (
    <div className="lib-overlay wiz-overlay">
      <div {...trap} className={`wiz${leaving ? " leaving" : ""}`} aria-label="New production">
        <header className="wiz-head">
          <div>
            <div className="wiz-eyebrow">{stepHeader(step)}</div>
            <h2 className="wiz-title">{step === 3 && filesMode ? "Throw it all in" : stepTitle(step)}</h2>
          </div>
          <button type="button" className="btn-quiet wiz-close" disabled={leaving} onClick={onCancel}>
            Close
          </button>
        </header>

        <div className="wiz-body">
          {step === 0 && (
            <div className="doors">
              <button type="button" className="door" onClick={() => setStep(1)}>
                <SampleCrawl />
                <span className="door-title">Build it here</span>
                <span className="door-go btn-primary">Start building</span>
              </button>
              <button
                type="button"
                className="door"
                disabled={!cloudConfigured}
                title={cloudConfigured ? undefined : noCloudCollect}
              >
                <CollectMock />
                <span className="door-title">Collect it online</span>
                <span className="door-text">
                  Invite the crew to fill in the credits. Sync the results back here and render.
                </span>
                <span className="door-go btn-ghost">Open online</span>
              </button>
            </div>
          )}

          {step === 1 && (
            <div className="wp-cards" role="group" aria-label="What are you making">
              <button
                type="button"
                className={`wp-card${making === "film" ? " on" : ""}`}
                onClick={() => choose("film")}
              >
                <FilmPicture />
                <span className="wp-card-title">Feature film</span>
                <span className="wp-card-text">One roll, one sign-off.</span>
              </button>
              <button
                type="button"
                className="wp-card"
                disabled={!cloudConfigured}
                title={cloudConfigured ? undefined : noCloudSeason}
                onClick={() => choose("season")}
              >
                <SeasonPicture />
                <span className="wp-card-title">TV season</span>
                <span className="wp-card-text">Built one episode at a time.</span>
              </button>
            </div>
          )}

          {step === 2 && (
            <div className="wiz-format">
              <div className="wiz-format-fields">
                {making === "film" && (
                  <LabeledField label="Type of film">
                    <Segmented
                      label="Type of film"
                      value={filmType}
                      options={[
                        ["live", "Live action"],
                        ["animated", "Animated"],
                        ["documentary", "Documentary"],
                      ]}
                      onChange={chooseFilmType}
                    />
                  </LabeledField>
                )}
                <div className="field">
                  <div className="field-head">
                    <span className="field-label">
                      {making === "film" ? "Does the film open with credits?" : "Does the show open with credits?"}
                    </span>
                    <HintDot
                      text={
                        making === "film"
                          ? 'If the director, writers and producers are already credited at the start, the end credits leave them out. Company logos, the title and "A film by" alone don\'t count.'
                          : "If the director and writer are already credited at the start, the end credits leave them out."
                      }
                    />
                  </div>
                  <Segmented
                    label="Opens with credits"
                    value={openingCredits}
                    options={[
                      ["end", "No"],
                      ["start", "Yes"],
                    ]}
                    onChange={setOpeningCredits}
                  />
                </div>
                <LabeledField label="Resolution">
                  <SelectField
                    label="Resolution"
                    value={preset ? preset.label : customPreset}
                    options={[
                      ...framePresets.map((p) => ({ value: p.label, label: p.label })),
                      ...(preset ? [] : [{ value: customPreset, label: "Custom" }]),
                    ]}
                    onChange={(label) => {
                      const p = framePresets.find((f) => f.label === label);
                      if (p) setSize(p.width, p.height);
                    }}
                  />
                </LabeledField>
                <div className="wiz-size">
                  <LabeledField label="Width">
                    <NumberField
                      label="Width"
                      className="ti"
                      value={config.width}
                      min={16}
                      step={2}
                      onChange={(w) => setSize(w, config.height)}
                    />
                  </LabeledField>
                  <LabeledField label="Height">
                    <NumberField
                      label="Height"
                      className="ti"
                      value={config.height}
                      min={16}
                      step={2}
                      onChange={(h) => setSize(config.width, h)}
                    />
                  </LabeledField>
                </div>
                <LabeledField label="Frame rate">
                  <SelectField
                    label="Frame rate"
                    value={config.fps}
                    options={frameRates.map((r) => ({ value: r, label: frameRateLabel(r) }))}
                    onChange={(fps) => setConfig((c) => ({ ...c, fps }))}
                  />
                </LabeledField>
              </div>
              <figure className="wiz-aspect">
                <div className="wiz-aspect-frame">
                  <div className="wiz-aspect-box" style={{ width: box.width, height: box.height }} />
                </div>
                <figcaption>
                  {config.width} × {config.height} · {aspectLabel(config.width, config.height)}
                </figcaption>
              </figure>
            </div>
          )}

          {step === 3 && (
            <div className="wiz-build">
              {filesMode ? (
                <GlowFrame busy={intake.reading} settleKey={intake.readCount}>
                  <WizardFilesStep intake={intake} onChooseMore={() => void chooseMore()} />
                </GlowFrame>
              ) : (
                <GlowFrame>
                  <IntakeCard
                    line={wizardFilesLine}
                    built={intake.made ? { credits: intake.credits, files: intake.readCount } : null}
                    onOpen={enterFiles}
                  />
                </GlowFrame>
              )}
              {!filesMode && (
                <div className="wiz-templates" role="group" aria-label="Templates">
                  {templateCards(making, filmType).map((card) => (
                    <button
                      key={card.kind}
                      type="button"
                      className={`wp-template${kind === card.kind ? " on" : ""}`}
                      aria-pressed={kind === card.kind}
                      onClick={() => setKind(card.kind)}
                    >
                      <span className="wp-template-title">{card.title}</span>
                      <span className="wp-template-text">{card.blurb}</span>
                      <span className="wp-template-count">
                        {card.sections} section{card.sections === 1 ? "" : "s"}
                      </span>
                    </button>
                  ))}
                </div>
              )}
              <LabeledField label="What is it called?">
                <input
                  className="ti wiz-name"
                  aria-label="What is it called?"
                  placeholder={defaultName(kind)}
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") void create();
                  }}
                />
              </LabeledField>
            </div>
          )}
        </div>

        <footer className="wiz-foot">
          {step > 0 && (
            <button
              type="button"
              className="btn-ghost"
              disabled={leaving}
              onClick={() => (step === 3 && filesMode ? setFilesMode(false) : setStep(step - 1))}
            >
              Back
            </button>
          )}
          <span className="wiz-push" />
          {step === 2 && (
            <button type="button" className="btn-primary" onClick={() => setStep(3)}>
              Next
            </button>
          )}
          {step === 3 && (
            <button type="button" className="btn-create" disabled={!ready} onClick={() => void create()}>
              {createButtonLabel({ making })}
            </button>
          )}
        </footer>
      </div>
      {dragging && step !== 3 && <IntakeVeil />}
    </div>
  );
}
