// @vitest-environment jsdom
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { newRollConfig, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import type { CreditRead } from "../reading/crew/read";
import type { FileRead } from "../reading/intakeTypes";
import { mergeReads } from "../reading/mergeReads";
import { keptFor, asksAboutSongs, type KeptReview } from "../reading/reviewModel";
import { goodResults } from "../reading/rollFromReads";
import { songsFromMusic } from "../reading/music/songs";
import { readMusicTabs } from "../reading/music/log";
import { click, mount, press } from "../ui/testRender";
import { IntakeOverlay } from "./IntakeOverlay";
import { useKeptReview } from "./useKeptReview";

const crew = (role: string, name: string, department: string): CreditRead => ({
  row: 1,
  kind: "crew",
  role,
  name,
  department,
  departmentFrom: "title",
});
const read = (id: string, credits: CreditRead[], extra: Partial<FileRead> = {}): FileRead => ({
  id,
  name: `${id}.pdf`,
  kind: "pdf",
  cached: false,
  read: { credits, skipped: [], columns: [], questions: [], structure: [] },
  ...extra,
});
const cueRows = [
  ["#", "Title", "Composer(s)", "Publisher", "Usage", "Duration", "Origin", "Artist", "Label"],
  [
    "1",
    "Harbour Lights",
    "Ann Lee (ASCAP)",
    "Tide Songs (ASCAP)",
    "BV",
    "2:30",
    "Licensed",
    "The Tides",
    "Blue Records",
  ],
];
const cues = (): FileRead => ({
  ...read("cues", []),
  name: "cues.xlsx",
  kind: "xlsx",
  music: readMusicTabs([{ name: "Cues", rows: cueRows }]),
});

const filmRoll = (): Roll => buildNewRoll({ config: newRollConfig("film"), kind: "full" });
const tvRoll = (): Roll => ({ ...filmRoll(), blocks: filmRoll().blocks.filter((b) => b.type !== "song") });

/** The overlay as the editor holds it: the kept state lives above it and survives closing. */
function Host({
  roll,
  results,
  tv = false,
  store,
  onClose = () => {},
}: {
  roll: Roll;
  results: FileRead[];
  tv?: boolean;
  store: { kept: KeptReview | null };
  onClose?: () => void;
}) {
  const merged = mergeReads(goodResults(results));
  const songs = songsFromMusic(goodResults(results));
  const [kept, setKept] = useState<KeptReview>(() =>
    keptFor(store.kept, merged, undefined, songs, asksAboutSongs(roll, tv, songs)),
  );
  return (
    <IntakeOverlay
      state={{ phase: "ready", results, merged }}
      roll={roll}
      mode="add"
      tv={tv}
      kept={kept}
      onKeep={(k) => {
        store.kept = k;
        setKept(k);
      }}
      onCancelRead={() => {}}
      onChooseMore={() => {}}
      onApply={() => {}}
      onClose={onClose}
    />
  );
}

const byText = (root: ParentNode, selector: string, text: string) =>
  [...root.querySelectorAll(selector)].find((e) => e.textContent?.trim() === text) ?? null;
// The review's own apply button: the last, after any dialog opened inside it.
const applyButton = (root: ParentNode) =>
  [...root.querySelectorAll<HTMLButtonElement>(".intake-foot .btn-primary")].at(-1)!;

describe("IntakeOverlay review", () => {
  it("every file failed: the heading, the files group open with the errors, and nothing to add", () => {
    const results = [
      read("a", [], { error: "This file is damaged and could not be read.", detail: "Invalid PDF structure." }),
      read("b", [], { error: "Empty." }),
    ];
    const m = mount(<Host roll={filmRoll()} results={results} store={{ kept: null }} />);
    expect(m.container.querySelector(".intake-heading")?.textContent).toBe("None of these files could be read");
    const line = [...m.container.querySelectorAll(".intake-file")].find((e) => e.textContent?.startsWith("a.pdf"))!;
    expect(line.querySelector(".intake-file-error")?.textContent).toBe("This file is damaged and could not be read.");
    // The library's words stay folded away under the disclosure, for a problem report.
    expect(line.querySelector("details summary")?.textContent).toBe("Details");
    expect(line.querySelector("details code")?.textContent).toBe("Invalid PDF structure.");
    expect(line.querySelector("details")?.hasAttribute("open")).toBe(false);
    expect(m.container.textContent).toContain("2 files could not be read.");
    expect(applyButton(m.container).textContent).toBe("Nothing to add");
    expect(applyButton(m.container).disabled).toBe(true);
    m.unmount();
  });

  it("unticking a department leaves out all its people; reopening keeps the unticks and answers", () => {
    const results = [
      read(
        "d1",
        [
          crew("Gaffer", "Rui Santos", "ELECTRIC"),
          crew("Best Boy Electric", "Lena Ortiz", "ELECTRIC"),
          crew("Boom Operator", "Kasper Lind", "SOUND"),
        ],
        { day: "2026-03-02" },
      ),
      read("d2", [crew("Gaffer", "Rui Santos", "ELECTRIC"), crew("Boom Operator", "Kaspar Lind", "SOUND")], {
        day: "2026-03-03",
      }),
    ];
    const store = { kept: null as KeptReview | null };
    const m = mount(<Host roll={filmRoll()} results={results} store={store} />);
    expect(m.container.querySelector(".intake-heading")?.textContent).toBe("What these files add");
    expect(applyButton(m.container).textContent).toBe("Add 4 people");
    const electric = [...m.container.querySelectorAll(".intake-dept")].find((d) =>
      d.textContent?.includes("ELECTRIC"),
    )!;
    expect(electric.querySelector(".intake-dept-count")?.textContent).toBe("2 of 2");
    click(electric.querySelector(".intake-dept-head input"));
    expect(electric.querySelector(".intake-dept-count")?.textContent).toBe("0 of 2");
    expect(applyButton(m.container).textContent).toBe("Add 2 people");

    click(byText(m.container, "button", "Kasper Lind"));
    expect(applyButton(m.container).textContent).toBe("Add 1 person");
    m.unmount();

    const again = mount(<Host roll={filmRoll()} results={results} store={store} />);
    expect(byText(again.container, "button", "Kasper Lind")?.getAttribute("aria-pressed")).toBe("true");
    expect(applyButton(again.container).textContent).toBe("Add 1 person");
    again.unmount();
  });

  it("a person found on a line the reader could not lay out is listed, and adding them adds a credit", () => {
    const missed = [{ name: "Ada Quell", line: "Set Medic Ada Quell", title: "Set Medic" }];
    const results = [
      read("d1", [crew("Gaffer", "Rui Santos", "ELECTRIC")], { name: "Day 1.pdf" } as Partial<FileRead>),
    ];
    results[0].read = { ...results[0].read, missed };
    const m = mount(<Host roll={filmRoll()} results={results} store={{ kept: null }} />);
    expect(m.container.querySelector(".mp-band")?.textContent).toContain(
      "1 person on the sheets is not in the credits. Ada Quell",
    );
    expect(applyButton(m.container).textContent).toBe("Add 1 person");
    click(byText(m.container, ".mp-band button", "Review 1"));
    const dialog = document.querySelector(".mp-review")!;

    expect((dialog.querySelector("input[aria-label='Title for Ada Quell']") as HTMLInputElement).value).toBe(
      "Set Medic",
    );
    click(byText(dialog, ".mp-actions button", "Add"));
    expect(document.querySelector(".mp-outcome")?.textContent).toBe("Added");
    expect(applyButton(m.container).textContent).toBe("Add 2 people");
    click(byText(document, ".mp-actions button", "Undo"));
    click(byText(document, ".mp-actions button", "Not a person"));
    expect(document.querySelector(".mp-row.off")).not.toBeNull();
    expect(applyButton(m.container).textContent).toBe("Add 1 person");
    m.unmount();
  });

  it("Escape in the missed-people review closes it alone; the next one closes the review", () => {
    const results = [read("d1", [crew("Gaffer", "Rui Santos", "ELECTRIC")])];
    results[0].read = {
      ...results[0].read,
      missed: [{ name: "Ada Quell", line: "Set Medic Ada Quell", title: "Set Medic" }],
    };
    let closed = 0;
    const m = mount(<Host roll={filmRoll()} results={results} store={{ kept: null }} onClose={() => closed++} />);
    click(byText(m.container, ".mp-band button", "Review 1"));
    press("Escape");
    expect([!!document.querySelector(".mp-review"), closed]).toEqual([false, 0]);
    press("Escape");
    expect(closed).toBe(1);
    m.unmount();
  });

  it("a television roll without songs asks about them with every song off; adding turns the songs on", () => {
    const results = [read("d1", [crew("Gaffer", "Rui Santos", "ELECTRIC")]), cues()];
    const m = mount(<Host roll={tvRoll()} results={results} tv store={{ kept: null }} />);
    expect(m.container.textContent).toContain("Most TV doesn't credit songs. Add a Songs section anyway?");
    expect(applyButton(m.container).textContent).toBe("Add 1 person");
    const song = [...m.container.querySelectorAll(".intake-song input")] as HTMLInputElement[];
    expect(song.map((s) => s.checked)).toEqual([false]);
    click(byText(m.container, "button", "Add songs"));
    expect(
      ([...m.container.querySelectorAll(".intake-song input")] as HTMLInputElement[]).map((s) => s.checked),
    ).toEqual([true]);
    expect(applyButton(m.container).textContent).toBe("Add 1 person and 1 song");
    m.unmount();
  });

  it("a long reading draws only the rows in view, and an untick keeps the answers the people were compared under", () => {
    const depts = ["ELECTRIC", "GRIP", "CAMERA", "SOUND"];
    const titles = ["Electrician", "Grip", "Camera Loader", "Sound Utility"];
    const firsts = "Ada Bo Cy Di Ed Flo Gus Hal Ivy Jo Kai Lu Mo Ned Oz Pia Quin Rae Sol Tig".split(" ");
    const lasts =
      "Abe Bly Cole Dorn Eve Fisk Gale Hume Ives Jett Kerr Lowe Mace Nash Orr Pike Quay Rusk Sand Tate".split(" ");
    const people = Array.from({ length: 400 }, (_, i) =>
      crew(titles[i % 4], `${firsts[i % 20]} ${lasts[Math.floor(i / 20)]}`, depts[i % 4]),
    );
    const missed = Array.from({ length: 320 }, (_, i) => {
      const name = `${firsts[i % 20]} ${lasts[Math.floor(i / 20)]}son`;
      return { name, line: `Medic ${name}` };
    });
    const results = [read("d1", people)];
    results[0].read = { ...results[0].read, missed };
    const merged = mergeReads(goodResults(results));
    const state = { phase: "ready" as const, results, merged };
    const seen: KeptReview[] = [];
    function Editor() {
      const [kept, setKept] = useState<KeptReview | null>(null);
      const current = useKeptReview(state, kept, filmRoll(), false)!;
      seen.push(current);
      return (
        <IntakeOverlay
          state={state}
          roll={filmRoll()}
          mode="add"
          kept={current}
          onKeep={setKept}
          onCancelRead={() => {}}
          onChooseMore={() => {}}
          onApply={() => {}}
          onClose={() => {}}
        />
      );
    }
    const m = mount(<Editor />);
    const drawn = m.container.querySelectorAll(".intake-person").length;
    expect(drawn).toBeGreaterThan(0);
    expect(drawn).toBeLessThan(100);
    expect(applyButton(m.container).textContent).toBe("Add 400 people");
    const before = seen.at(-1)!;
    click(m.container.querySelector(".intake-person input"));
    expect(applyButton(m.container).textContent).toBe("Add 399 people");
    expect(m.container.querySelector(".intake-dept-count")?.textContent).toBe("99 of 100");
    expect(seen.at(-1)!.answers).toBe(before.answers);
    // The missed people's review is as long, and drawn the same way.
    click(m.container.querySelector(".mp-band button"));
    const rows = document.querySelectorAll(".mp-review .mp-row:not(.mp-headrow)").length;
    expect(rows).toBeGreaterThan(0);
    expect(rows).toBeLessThan(100);
    m.unmount();
  });
});
