// @vitest-environment jsdom
import { act, useState } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { RollAction } from "../../edit/actionTypes";
import { reduceRoll } from "../../edit/actions";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../../model/roll";
import { groupFindings, type FindingSection } from "../../rules/compliance";
import { ChecklistCard } from "../../ui/ChecklistCard";
import { click, fakeIntersections, mount, settleUntil, type Mounted } from "../../ui/testRender";
import { CompliancePanel } from "./CompliancePanel";
import { complianceButtonTexts, ComplianceButton, useChecklist } from "./ComplianceSheet";
import type { WordSet } from "../../lexicon/spell";
import { findingCounts, rollFindingsOf, useIdleCounts, useRollFindings } from "./useOpenFindings";

const rollOf = (blocks: Block[], patch: Partial<Roll> = {}): Roll => ({
  ...blankRoll(newDefaultRollConfig()),
  blocks,
  ...patch,
});

const legal: Block = {
  id: "blegal",
  type: "text",
  heading: "",
  lines: ["© 2026 Harbour Pictures. All rights reserved."],
};
const cast: Block = {
  id: "bcast",
  type: "pairs",
  heading: "CAST",
  rows: [{ id: "rc1", role: "Mara", name: "Ines Okafor" }],
};
const camera: Block = {
  id: "bcam",
  type: "pairs",
  heading: "CAMERA",
  rows: [
    { id: "rk1", role: "Camera Operator", name: "Name" },
    { id: "rk2", role: "", name: "Theo Brandt" },
  ],
};
const director: Block = { id: "bdir", type: "card", heading: "", label: "Directed by", lines: ["Ann Arkwell"] };

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function Live({
  start,
  onAction,
  onFocusBlock = () => {},
}: {
  start: Roll;
  onAction?: (a: RollAction) => void;
  onFocusBlock?: (b: string, at: object) => void;
}) {
  const [roll, setRoll] = useState(start);
  return (
    <CompliancePanel
      roll={roll}
      dispatch={(a) => {
        onAction?.(a);
        setRoll((r) => reduceRoll(r, a));
      }}
      onFocusBlock={onFocusBlock}
    />
  );
}

const texts = (c: HTMLElement, css: string) => [...c.querySelectorAll(css)].map((e) => e.textContent);
const button = (c: HTMLElement, label: string) =>
  [...c.querySelectorAll("button")].find((b) => b.textContent?.trim() === label) ?? null;
const navItem = (c: HTMLElement, label: string) =>
  [...c.querySelectorAll<HTMLButtonElement>(".cp-nav-item")].find(
    (b) => b.querySelector(".cp-nav-label")?.textContent === label,
  ) ?? null;

function type(input: HTMLInputElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("compliance panel", () => {
  test("a roll with nothing to check opens on Questions and says so, with no crew section", () => {
    const roll = rollOf([director, legal], { dga: false, wga: false });
    expect(rollFindingsOf(roll)).toEqual([]);
    mounted = mount(<CompliancePanel roll={roll} dispatch={() => {}} onFocusBlock={() => {}} />);
    const c = mounted.container;
    expect(c.querySelector(".cp-title")?.textContent).toBe("Questions");
    expect(c.querySelector(".cp-empty")?.textContent).toBe("Nothing to check here.");
    expect(texts(c, ".cp-nav-label")).toEqual([
      "Questions",
      "Names",
      "Titles",
      "Guild rules",
      "The roll",
      "Production",
    ]);
  });

  test("lists a misplaced director's credit and a placeholder; Remove them all takes the placeholder and its count away", () => {
    const actions: RollAction[] = [];
    const focus = vi.fn();
    const start = rollOf([cast, camera, director, legal], { creditOrder: "feature" });
    mounted = mount(<Live start={start} onAction={(a) => actions.push(a)} onFocusBlock={focus} />);
    const c = mounted.container;
    // Opens on the first section with findings.
    expect(c.querySelector(".cp-title")?.textContent).toBe("Names");
    expect(c.querySelector(".cp-bar span")?.textContent).toBe("1 credit still says “Name”.");
    expect(texts(c, ".cp-ask")).toContain("A name is still a placeholder.");
    expect(navItem(c, "Names")!.querySelector(".cp-nav-count")?.textContent).toBe("1");

    click(navItem(c, "Guild rules"));
    expect(texts(c, ".cp-ask")).toContain("The director’s credit is not first.");
    expect(texts(c, ".cp-sev")).toContain("Note");
    click(navItem(c, "The roll"));
    const order = [...c.querySelectorAll(".cp-finding")].find(
      (li) => li.querySelector(".cp-ask")?.textContent === "This credit is out of the usual order.",
    )!;
    expect(order.querySelector(".cp-where")?.textContent).toBe("Card: Directed by ›");
    expect(order.querySelector(".cp-cite")?.textContent).toMatch(/Conventional feature order/);
    click(order.querySelector(".cp-where"));
    expect(focus).toHaveBeenCalledWith("bdir", {});

    click(navItem(c, "Names"));
    click(button(c, "Remove them all"));
    expect(actions.at(-1)).toEqual({ type: "removePlaceholders" });
    const after = actions.reduce(reduceRoll, start);
    expect((after.blocks.find((b) => b.id === "bcam") as { rows: unknown[] }).rows).toEqual([
      { id: "rk2", role: "Camera Operator", name: "Theo Brandt" },
    ]);
    expect(c.querySelector(".cp-bar")).toBeNull();
    expect(navItem(c, "Names")!.querySelector(".cp-nav-count")?.className).toContain("dim");
    expect(c.querySelector(".cp-empty")?.textContent).toBe("Nothing to check here.");
  });

  test("a full-name field saves a real change on Enter, nothing for its initial again or blank, and Escape restores it", () => {
    const actions: RollAction[] = [];
    const block: Block = {
      id: "bgrip",
      type: "pairs",
      heading: "GRIP",
      rows: [{ id: "rg", role: "Key Grip", name: "J. Moreau" }],
    };
    mounted = mount(<Live start={rollOf([block, director, legal])} onAction={(a) => actions.push(a)} />);
    const c = mounted.container;
    const input = () => c.querySelector<HTMLInputElement>(".cp-fullname input")!;
    expect(c.querySelector(".cp-fullname .field-label")?.textContent).toBe("Full name for J. Moreau");
    for (const typed of ["J. Moreau ", "   "]) {
      type(input(), typed);
      act(() => input().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
      act(() => input().dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    }
    expect(actions).toEqual([]);
    type(input(), "Jules Mor");
    act(() => input().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true })));
    expect(input().value).toBe("J. Moreau");
    type(input(), "Jules Moreau");
    act(() => input().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    expect(actions).toEqual([
      { type: "updateRow", blockId: "bgrip", rowId: "rg", patch: { name: "Jules Moreau" }, step: true },
    ]);
    expect(c.querySelector(".cp-fullname")).toBeNull();
  });

  test("a roll whose DGA box is off shows it unticked with no DGA findings; ticking it drops the stored flag", () => {
    const actions: RollAction[] = [];
    const roll = rollOf([cast, camera, director, legal], { dga: false });
    mounted = mount(<Live start={roll} onAction={(a) => actions.push(a)} />);
    const c = mounted.container;
    click(navItem(c, "Guild rules"));
    expect(texts(c, ".cp-finding")).not.toEqual(expect.arrayContaining([expect.stringContaining("director")]));
    click(navItem(c, "Production"));
    const box = [...c.querySelectorAll("label.check")]
      .find((l) => l.textContent === "DGA production")!
      .querySelector("input")!;
    expect(box.checked).toBe(false);
    click(box);
    expect(actions.at(-1)).toEqual({ type: "setGuild", guild: "dga", value: true });
    expect(box.checked).toBe(true);
    click(navItem(c, "Guild rules"));
    expect(texts(c, ".cp-ask")).toContain("The director’s credit is not first.");
  });

  test("a failed comparison shows its text; a comparison lists the names that changed", async () => {
    const now = rollOf([{ ...cast, rows: [{ id: "rc1", role: "Mara", name: "Ines Okafur" }] }, director, legal]);
    const before = rollOf([cast, director, legal]);
    let pick: () => Promise<{ name: string; roll: Roll } | null> = () =>
      Promise.reject(new Error("Not a valid Orvane production file."));
    mounted = mount(
      <CompliancePanel
        roll={now}
        dispatch={() => {}}
        onFocusBlock={() => {}}
        section="names"
        pickProduction={() => pick()}
      />,
    );
    const c = mounted.container;
    await act(async () => click(button(c, "Compare names with a saved version")));
    expect(c.querySelector("[role=alert]")?.textContent).toBe("Not a valid Orvane production file.");
    pick = () => Promise.resolve({ name: "Monday cut", roll: before });
    await act(async () => click(button(c, "Compare names with a saved version")));
    expect(button(c, "Compare with another saved version")).not.toBeNull();
    click(navItem(c, "Questions"));
    expect(texts(c, ".cp-reason")).toContain('"Ines Okafor" is now "Ines Okafur".');
    click(navItem(c, "Names"));
    click(button(c, "Stop comparing"));
    click(navItem(c, "Questions"));
    expect(texts(c, ".cp-reason")).not.toContain('"Ines Okafor" is now "Ines Okafur".');
  });
});

test("questions from intake answer with one click, and the crew list ticks people on and off the roll", () => {
  const actions: RollAction[] = [];
  const grip: Block = {
    id: "g",
    type: "pairs",
    heading: "GRIP",
    rows: [
      { id: "r1", role: "Grip", name: "Jon Doe" },
      { id: "r2", role: "Additional Grips", name: "Al Pine", day: { days: 3, of: 30 } },
      { id: "r3", role: "", name: "Bo Dean", day: { days: 1, of: 30 } },
    ],
  };
  const placed = {
    personId: "jon",
    rowId: "r1",
    blockId: "g",
    name: "Jon Doe",
    role: "Grip",
    heading: "GRIP",
    kind: "crew",
    readRole: "",
    readDepartment: "GRIP",
  };
  const intake = {
    files: [],
    answers: {},
    leftOut: [],
    asked: [
      {
        q: {
          kind: "same-person",
          people: ["jon", "john"],
          names: ["Jon Doe", "John Doe"],
          days: [4, 2],
          message: "",
          likely: "yes",
        },
      },
    ],
    placed: [placed],
  };
  mounted = mount(
    <Live
      start={rollOf([grip, director, legal], { intake: intake as unknown as Roll["intake"] })}
      onAction={(a) => actions.push(a)}
    />,
  );
  const c = mounted.container;
  expect(c.querySelector(".cp-title")?.textContent).toBe("Questions");
  expect(texts(c, ".cp-ask")).toEqual(["Are Jon Doe and John Doe one person?"]);
  expect(c.querySelector(".cp-answers .chip.on")?.textContent).toBe("Yes, Jon Doe");
  click(button(c, "No, two people"));
  expect(actions.at(-1)).toEqual({ type: "answerQuestion", key: "same:jon|john", answer: "no" });
  expect(c.querySelector(".cp-empty")?.textContent).toBe("Nothing to check here.");

  expect(navItem(c, "Additional crew")!.querySelector(".cp-nav-count")?.textContent).toBe("2/2");
  click(navItem(c, "Additional crew"));
  expect(c.querySelector(".cp-note")?.textContent).toBe(
    "These people worked 3 days or fewer of the 30-day shoot. Untick anyone to leave them off the roll.",
  );
  click(c.querySelector('input[aria-label="Bo Dean"]'));
  expect(actions.at(-1)).toEqual({ type: "setAdditionalCrew", on: ["r2"] });
  expect(navItem(c, "Additional crew")!.querySelector(".cp-nav-count")?.textContent).toBe("1/2");
  expect(c.querySelector<HTMLInputElement>('input[aria-label="Bo Dean"]')!.checked).toBe(false);
  click(button(c, "Include all"));
  expect(actions.at(-1)).toEqual({ type: "setAdditionalCrew", on: ["r2", "r3"] });
  expect(c.querySelector(".cp-bar span")?.textContent).toBe("2 of 2 are on the roll.");
});

test("a section with hundreds of findings draws only those near the view", () => {
  const view = fakeIntersections();
  const crowd: Block = {
    id: "bc",
    type: "names",
    heading: "CROWD",
    rows: Array.from({ length: 230 }, (_, i) => ({ id: `n${i}`, name: "Name" })),
  };
  const many = Array.from({ length: 230 }, (_, i): Block => ({
    id: `e${i}`,
    type: "pairs",
    heading: `S${i}`,
    rows: [{ id: `p${i}`, role: "Grip", name: "" }],
  }));
  mounted = mount(
    <CompliancePanel
      roll={rollOf([crowd, ...many, director, legal], { dga: false, wga: false })}
      dispatch={() => {}}
      onFocusBlock={() => {}}
      section="names"
    />,
  );
  const c = mounted.container;
  const total = rollFindingsOf(rollOf([crowd, ...many, director, legal], { dga: false, wga: false })).filter(
    (f) => f.rule === "empty-field" || f.rule === "placeholder-name",
  ).length;
  expect(total).toBeGreaterThan(200);
  // The view shows the first run of findings; scrolling brings the last.
  const runs = [...c.querySelectorAll(".cp-list")];
  runs.forEach((r, i) => view.see(r, i === 0));
  const shown = c.querySelectorAll(".cp-finding").length;
  expect(shown).toBeGreaterThan(0);
  expect(shown).toBeLessThan(50);
  view.see(runs.at(-1)!, true);
  expect(c.querySelectorAll(".cp-finding").length).toBe(shown + (total % shown || shown));
  view.restore();
});

test("Finish the roll is offered only where the panel can open it", () => {
  const onFinish = vi.fn();
  const roll = rollOf([cast, director], { dga: false, wga: false });
  mounted = mount(
    <CompliancePanel roll={roll} dispatch={() => {}} onFocusBlock={() => {}} section="roll" onFinishRoll={onFinish} />,
  );
  expect(texts(mounted.container, ".cp-ask")).toContain("The roll has no copyright line.");
  click(button(mounted.container, "Finish the roll"));
  expect(onFinish).toHaveBeenCalledTimes(1);
  mounted.unmount();
  mounted = mount(<CompliancePanel roll={roll} dispatch={() => {}} onFocusBlock={() => {}} section="roll" />);
  expect(button(mounted.container, "Finish the roll")).toBeNull();
});

function CardFor({ roll, onOpen }: { roll: Roll; onOpen: (s: FindingSection) => void }) {
  const { card, anyway } = useChecklist(roll, "export", onOpen);
  return (
    <>
      {card}
      <button type="button" className="start">{`Export${anyway ? " anyway" : ""}`}</button>
    </>
  );
}

describe("checklist card and badge", () => {
  test("a roll with open findings gets a folded card and an anyway button; its rows open the sheet on their section", () => {
    const roll = rollOf([cast, camera, director, legal], { creditOrder: "feature" });
    const groups = groupFindings(rollFindingsOf(roll));
    const total = groups.reduce((n, g) => n + g.findings.length, 0);
    const onOpen = vi.fn();
    mounted = mount(<CardFor roll={roll} onOpen={onOpen} />);
    const c = mounted.container;
    expect(c.querySelector(".checklist-title")?.textContent).toBe("Before you export");
    expect(c.querySelector(".checklist-total")?.textContent).toBe(`${total} to check`);
    expect(c.querySelector(".checklist-fold")?.textContent).toBe("▾");
    expect(c.querySelector(".checklist-rows")).toBeNull();
    expect(c.querySelector(".start")?.textContent).toBe("Export anyway");
    click(c.querySelector(".checklist-head"));
    expect(c.querySelector(".checklist-fold")?.textContent).toBe("▴");
    expect(texts(c, ".checklist-group")).toEqual(
      groups.map(
        (g) => ({ names: "Names to finish", guilds: "Guild rules to check", roll: "The roll" })[g.section as "names"],
      ),
    );
    expect(texts(c, ".checklist-row .pill")).toEqual(groups.map((g) => String(g.findings.length)));
    click(c.querySelectorAll(".checklist-row")[0]);
    expect(onOpen).toHaveBeenCalledWith("names");
  });

  test("no open findings: no card and a plain button", () => {
    mounted = mount(<ChecklistCard open={[]} verb="export" onOpen={() => {}} />);
    expect(mounted.container.innerHTML).toBe("");
    mounted.unmount();
    mounted = mount(<CardFor roll={rollOf([director, legal], { dga: false, wga: false })} onOpen={() => {}} />);
    expect(mounted.container.querySelector(".checklist")).toBeNull();
    expect(mounted.container.querySelector(".start")?.textContent).toBe("Export");
  });

  test("the badge counts every finding listed, notes too, red when any is an error", () => {
    expect(complianceButtonTexts(0)).toEqual({ label: "Compliance check", title: "Compliance check" });
    expect(complianceButtonTexts(1)).toEqual({
      label: "Compliance check, 1 finding",
      title: "Compliance check. 1 issue to review.",
    });
    expect(complianceButtonTexts(3).title).toBe("Compliance check. 3 issues to review.");
    const f = (severity: "error" | "warning" | "info") => ({ rule: "x", severity, message: "" });
    mounted = mount(
      <ComplianceButton counts={findingCounts([f("warning"), f("info"), f("warning")])} onOpen={() => {}} />,
    );
    expect(mounted.container.querySelector(".lint-count")?.outerHTML).toBe('<span class="lint-count c-warn">3</span>');
    mounted.rerender(<ComplianceButton counts={findingCounts([f("warning"), f("error")])} onOpen={() => {}} />);
    expect(mounted.container.querySelector(".lint-count")?.className).toBe("lint-count c-error");
    mounted.rerender(<ComplianceButton counts={findingCounts([])} onOpen={() => {}} />);
    expect(mounted.container.querySelector(".lint-count")).toBeNull();
    expect(mounted.container.querySelector("button")?.getAttribute("aria-label")).toBe("Compliance check");
  });
});

function Count({ roll }: { roll: Roll }) {
  return <output>{useIdleCounts(roll, undefined, null).total}</output>;
}

test("the editor's findings follow the roll once the page is idle, a newer roll replacing a pending run", async () => {
  const first = rollOf([cast, camera, director, legal], { creditOrder: "feature" });
  const second = rollOf([director, legal], { dga: false, wga: false });
  mounted = mount(<Count roll={first} />);
  const shown = () => mounted!.container.querySelector("output")?.textContent;
  expect(shown()).toBe("0");
  // A loaded machine runs the rules slowly: wait for the state, within a bound.
  const until = async (text: string) => {
    await settleUntil(() => shown() === text);
    expect(shown()).toBe(text);
  };
  await until(String(rollFindingsOf(first).length));
  mounted.rerender(<Count roll={{ ...first }} />);
  mounted.rerender(<Count roll={second} />);
  await until("0");
  // The replaced run does not come back over the newer roll's.
  await act(() => new Promise((r) => setTimeout(r, 50)));
  expect(shown()).toBe("0");
});

function BadgeAndSheet({ roll, words }: { roll: Roll; words: WordSet | null }) {
  const counts = useIdleCounts(roll, undefined, words);
  const listed = useRollFindings(roll).length;
  const checklist = useChecklist(roll, "export", () => {});
  return (
    <>
      <output>{`${counts.total}/${listed}`}</output>
      {checklist.card}
    </>
  );
}

test("a misspelt role is a finding on the badge, in the sheet and on a dialog's checklist alike", async () => {
  const words: WordSet = new Set(["camera", "operator", "director", "mara"]);
  const crew: Block = {
    id: "bcrew",
    type: "pairs",
    heading: "CAMERA",
    rows: [{ id: "rs1", role: "Camra Operator", name: "Ann Lee" }],
  };
  const roll = rollOf([cast, crew, director, legal], { creditOrder: "feature" });
  const rules = rollFindingsOf(roll).length;
  mounted = mount(<BadgeAndSheet roll={roll} words={null} />);
  const shown = () => mounted!.container.querySelector("output")?.textContent;
  const until = async (text: string) => {
    await settleUntil(() => shown() === text);
    expect(shown()).toBe(text);
  };
  await until(`${rules}/${rules}`);
  expect(mounted.container.textContent).toContain(`${rules} to check`);
  mounted.rerender(<BadgeAndSheet roll={roll} words={words} />);
  await until(`${rules + 1}/${rules + 1}`);
  expect(mounted.container.textContent).toContain(`${rules + 1} to check`);
});
