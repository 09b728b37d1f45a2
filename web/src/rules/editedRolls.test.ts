// A roll edited one change after another is laid out, timed and checked with
// what was kept from the rolls before it; every result must be the one a roll
// seen for the first time gives, to the last bit, and the timeline the page
// rebuilds from what the worker sends must be that same timeline.
import { describe, expect, it } from "vitest";
import { reduceRoll } from "../edit/actions";
import type { RollAction } from "../edit/actionTypes";
import { buildTimeline } from "../layout/timeline";
import { buildNewRoll, copyBlock, newId, newRollConfig, type Block, type PairRow, type Roll } from "../model";
import { resetNameMemo } from "./names";
import { rollFindingsOf, rollLayout } from "./rollFindings";
import { timelineReceiver, timelineSender, type WireTimeline } from "./timelineWire";

// The starter blocks twice over, their lists filled with names: pairs of every
// setting, by-credit lists that wrap, cards and text.
function editedRoll(): Roll {
  const config = newRollConfig("film");
  const base = buildNewRoll({ config, kind: "full" });
  const blocks: Block[] = [];
  for (const kind of ["full", "episode", "simple"] as const)
    for (const b of buildNewRoll({ config, kind }).blocks) blocks.push(copyBlock(b));
  // Names of made-up syllables: as rarely a letter or two apart as on a real roll.
  let seed = 7;
  const syllables = "ka lo mi ra ve to su ne di ba po ler an es ton wick mar gen".split(" ");
  const word = (parts: number) => {
    let w = "";
    for (let i = 0; i < parts; i++)
      w += syllables[(seed = (seed * 1103515245 + 12345) % 2147483648) % syllables.length];
    return w.charAt(0).toUpperCase() + w.slice(1);
  };
  const person = () => `${word(2)} ${word(3)}`;
  blocks.forEach((b, i) => {
    if (b.type === "names") b.rows = Array.from({ length: 6 }, () => ({ id: newId("r"), name: person() }));
    if (b.type !== "pairs") return;
    const rows: PairRow[] = [];
    for (let run = 0; run < 4; run++)
      for (let k = 0; k < 1 + ((run * 3 + i) % 7); k++)
        rows.push({ id: newId("r"), role: k === 0 ? `Grip ${run}` : "", name: person() });
    b.rows = rows;
    if (i % 3 === 0) b.byCredit = true;
  });
  return { ...base, blocks };
}

// The same roll as never seen before: new objects throughout, so nothing kept applies.
const unseen = (roll: Roll): Roll => structuredClone(roll);

const firstPairs = (roll: Roll, byCredit: boolean) =>
  roll.blocks.find((b) => b.type === "pairs" && b.rows.length > 2 && !!b.byCredit === byCredit) as Block & {
    rows: PairRow[];
  };

type Edit = [string, (roll: Roll) => RollAction];

const edits: Edit[] = [
  [
    "a name typed",
    (r) => {
      const b = firstPairs(r, false);
      return { type: "updateRow", blockId: b.id, rowId: b.rows[1].id, patch: { name: `${b.rows[1].name}x` } };
    },
  ],
  [
    "a name long enough to wrap its list",
    (r) => {
      const b = firstPairs(r, true);
      const row = b.rows[b.rows.length - 1];
      return { type: "updateRow", blockId: b.id, rowId: row.id, patch: { name: "Maximiliana Oyelaran-Whitcombe" } };
    },
  ],
  ["a row added near the top", (r) => ({ type: "addRow", blockId: firstPairs(r, false).id })],
  ["a block removed", (r) => ({ type: "removeBlock", id: r.blocks[3].id })],
  ["blocks reordered", () => ({ type: "reorderBlocks", from: 2, to: 12 })],
  ["the name style made larger", () => ({ type: "setStyle", key: "name", patch: { fontSize: 62 } })],
  ["cards held longer", () => ({ type: "setCardDefaults", patch: { hold: 5 } })],
  ["two blocks split side by side", (r) => ({ type: "makeSplit", id: r.blocks[5].id, withId: r.blocks[6].id })],
  ["pairs justified", () => ({ type: "setLayout", patch: { pairAlign: "justified" } })],
];

const json = (x: unknown) => JSON.stringify(x);
const typeInFirstName = (r: Roll, block: ReturnType<typeof firstPairs>) =>
  reduceRoll(r, {
    type: "updateRow",
    blockId: block.id,
    rowId: block.rows[0].id,
    patch: { name: `${block.rows[0].name}x` },
  });
const overTheWire = (w: WireTimeline): WireTimeline => structuredClone(w);

describe("a roll edited change after change", () => {
  it("lays out, times and checks as a roll seen for the first time, and reaches the page whole", () => {
    resetNameMemo();
    const send = timelineSender();
    const take = timelineReceiver();
    let roll = editedRoll();
    const rolls = [roll];
    take.decode(overTheWire(send.encode(buildTimeline(roll))));
    rollFindingsOf(roll);
    const steps: [string, Roll][] = edits.map(([what, action]) => {
      roll = reduceRoll(roll, action(roll));
      rolls.push(roll);
      return [what, roll];
    });
    // Back to rolls laid out before, as undo gives them.
    steps.push(["undone to a name typed", rolls[1]], ["undone to the start", rolls[0]]);
    for (const [what, r] of steps) {
      const timeline = buildTimeline(r);
      expect(json(timeline), what).toBe(json(buildTimeline(unseen(r))));
      expect(json(rollLayout(r)), what).toBe(json(rollLayout(unseen(r))));
      expect(json(rollFindingsOf(r)), what).toBe(json(rollFindingsOf(unseen(r))));
      expect(json(take.decode(overTheWire(send.encode(timeline)))), what).toBe(json(timeline));
    }
  });

  it("sends the page only the lines of the block typed in, and moved lines by their new top", () => {
    const send = timelineSender();
    const take = timelineReceiver();
    let roll = editedRoll();
    const lineCount = (t: ReturnType<typeof buildTimeline>) =>
      t.segments.reduce((n, s) => n + s.layout.lines.length, 0);
    const sent = (r: Roll) => {
      const timeline = buildTimeline(r);
      const wire = send.encode(timeline);
      const got = take.decode(overTheWire(wire));
      expect(json(got)).toBe(json(timeline));
      const parts = wire.segments.flatMap((s) => ("same" in s ? [] : s.layout.lines.parts));
      return {
        all: lineCount(timeline),
        fresh: parts.reduce((n, p) => n + ("fresh" in p ? p.fresh.length : 0), 0),
        moved: parts.reduce((n, p) => n + ("moved" in p ? p.tops.length : 0), 0),
      };
    };
    const first = sent(roll);
    expect(first.fresh).toBe(first.all);

    const typed = firstPairs(roll, false);
    roll = typeInFirstName(roll, typed);
    const byKey = sent(roll);
    const ownLines = buildTimeline(roll).segments.flatMap((s) => s.layout.lines.filter((l) => l.blockId === typed.id));
    expect(byKey.fresh).toBeGreaterThan(0);
    expect(byKey.fresh).toBeLessThanOrEqual(ownLines.length);
    expect(byKey.moved).toBe(0);

    roll = reduceRoll(roll, { type: "addRow", blockId: typed.id });
    const grown = sent(roll);
    // Every line of the scroll below the new row moved; only the new row's lines are new.
    const scroll = buildTimeline(roll).segments.find((s) => s.layout.lines.some((l) => l.blockId === typed.id))!;
    const below = scroll.layout.lines.length - scroll.layout.lines.findLastIndex((l) => l.blockId === typed.id) - 1;
    expect(below).toBeGreaterThan(0);
    expect(grown.moved).toBe(below);
    expect(grown.fresh).toBeLessThan(grown.all / 10);
  });

  it("sends a segment laid out alike as its place, and the page keeps its own segment for it", () => {
    const send = timelineSender();
    const take = timelineReceiver();
    let roll = editedRoll();
    const before = take.decode(overTheWire(send.encode(buildTimeline(roll))));
    const typed = firstPairs(roll, false);
    roll = typeInFirstName(roll, typed);
    const timeline = buildTimeline(roll);
    const wire = send.encode(timeline);
    const after = take.decode(overTheWire(wire));
    expect(json(after)).toBe(json(timeline));
    const changed = after.segments.filter((s, i) => s !== before.segments[i]);
    expect(changed.length).toBe(wire.segments.filter((s) => !("same" in s)).length);
    expect(changed.map((s) => s.layout.lines.some((l) => l.blockId === typed.id))).toEqual(changed.map(() => true));
    expect(changed.length).toBeLessThan(after.segments.length / 4);
  });

  it("refuses a timeline naming lines the page never received", () => {
    const send = timelineSender();
    const roll = editedRoll();
    send.encode(buildTimeline(roll));
    const second = send.encode(buildTimeline(roll));
    expect(() => timelineReceiver().decode(overTheWire(second))).toThrow(/never sent/);
  });
});
