import { describe, expect, it } from "vitest";
import { buildNewRoll, newRollConfig } from "../model";
import type { Roll } from "../model/roll";
import { maxChangedPlaces, rollReceiver, rollSender, type WireRoll } from "./rollWire";

// What a worker receives: the wire as the structured clone gives it, a copy.
const overTheWire = (wire: WireRoll): WireRoll => structuredClone(wire);

// Blocks that travel whole, in either form of the list.
const travelling = (wire: WireRoll) =>
  [...(wire.blocks ?? []), ...(wire.changed ?? [])].filter((b) => "block" in b).length;

const starter = () => buildNewRoll({ config: newRollConfig("film"), kind: "full" });

function renameFirstRow(roll: Roll, name: string): Roll {
  const at = roll.blocks.findIndex((b) => b.type === "pairs" && b.rows.length > 0);
  const blocks = roll.blocks.map((b, i) =>
    i === at && b.type === "pairs" ? { ...b, rows: b.rows.map((r, j) => (j === 0 ? { ...r, name } : r)) } : b,
  );
  return { ...roll, blocks };
}

describe("a roll sent to a worker edit after edit", () => {
  it("sends only what changed, and the worker rebuilds the same roll on its own block objects", () => {
    const send = rollSender();
    const take = rollReceiver();
    const first = starter();
    const w1 = send.encode(first);
    expect(w1.blocks!.every((b) => "block" in b)).toBe(true);
    const got1 = take.decode(overTheWire(w1));
    expect(got1).toEqual(first);
    expect(Object.keys(got1)).toEqual(Object.keys(first));

    const edits: [string, (r: Roll) => Roll, number][] = [
      ["a name typed", (r) => renameFirstRow(r, "Ann Lee"), 1],
      ["blocks reordered", (r) => ({ ...r, blocks: [...r.blocks].reverse() }), 0],
      ["a block removed", (r) => ({ ...r, blocks: r.blocks.slice(1) }), 0],
      ["the same block twice", (r) => ({ ...r, blocks: [...r.blocks, r.blocks[0]] }), 0],
      ["a field changed", (r) => ({ ...r, fitTo: 120, config: { ...r.config } }), 0],
      ["a field dropped", ({ fitTo: _fit, ...r }) => r as Roll, 0],
    ];
    let roll = first;
    let before = got1;
    for (const [what, edit, moved] of edits) {
      roll = edit(roll);
      const wire = send.encode(roll);
      expect(travelling(wire), what).toBe(moved);
      const got = take.decode(overTheWire(wire));
      expect(got, what).toEqual(roll);
      // Blocks the page did not change are the very objects the worker had.
      const had = new Set(before.blocks);
      const kept = got.blocks.filter((b, i) => roll.blocks[i] && had.has(b)).length;
      expect(kept, what).toBe(got.blocks.length - moved);
      before = got;
    }
    expect(send.encode(roll).same).toContain("config");
  });

  it("sends a keystroke as the one place it changed, and whole lists past a few changed places", () => {
    const send = rollSender();
    const take = rollReceiver();
    let roll = starter();
    take.decode(overTheWire(send.encode(roll)));
    const n = roll.blocks.length;
    const replaced = (r: Roll, count: number): Roll => ({
      ...r,
      blocks: r.blocks.map((b, i) => (i < count ? { ...b } : b)),
    });
    const swapped = (r: Roll): Roll => ({ ...r, blocks: [r.blocks[1], r.blocks[0], ...r.blocks.slice(2)] });
    const cases: [string, (r: Roll) => Roll, "changed" | "blocks", number][] = [
      ["a name typed", (r) => renameFirstRow(r, "Ann Leigh"), "changed", 1],
      ["nothing in the list changed", (r) => ({ ...r, fitTo: 90 }), "changed", 0],
      ["two blocks swapped", swapped, "changed", 2],
      ["the limit of places", (r) => replaced(r, maxChangedPlaces), "changed", maxChangedPlaces],
      ["one place past it", (r) => replaced(r, maxChangedPlaces + 1), "blocks", n],
      ["the swap undone", swapped, "changed", 2],
      ["a block added", (r) => ({ ...r, blocks: [...r.blocks, { ...r.blocks[0] }] }), "blocks", n + 1],
    ];
    for (const [what, edit, form, places] of cases) {
      roll = edit(roll);
      const wire = send.encode(roll);
      expect(wire[form], what).toBeDefined();
      expect(form === "changed" ? wire.changed!.length : wire.blocks!.length, what).toBe(places);
      const got = take.decode(overTheWire(wire));
      expect(got, what).toEqual(roll);
      if (what === "the swap undone") expect(travelling(wire), what).toBe(0);
    }
  });

  it("falls back to the whole list while a block stands twice, then patches again", () => {
    const send = rollSender();
    const take = rollReceiver();
    const first = starter();
    take.decode(overTheWire(send.encode(first)));
    const twice: Roll = { ...first, blocks: [...first.blocks.slice(0, -1), first.blocks[0]] };
    let wire = send.encode(twice);
    expect(take.decode(overTheWire(wire))).toEqual(twice);
    const typed = renameFirstRow(twice, "Bo Kim");
    wire = send.encode(typed);
    expect(wire.blocks).toBeDefined();
    expect(take.decode(overTheWire(wire))).toEqual(typed);
    const fixed: Roll = { ...typed, blocks: [...typed.blocks.slice(0, -1), first.blocks.at(-1)!] };
    wire = send.encode(fixed);
    expect(take.decode(overTheWire(wire))).toEqual(fixed);
    wire = send.encode(renameFirstRow(fixed, "Cy Ode"));
    expect(wire.changed).toHaveLength(1);
    expect(take.decode(overTheWire(wire))).toEqual(renameFirstRow(fixed, "Cy Ode"));
  });

  it("sends the whole roll again after a reset, whatever the worker held", () => {
    const send = rollSender();
    const roll = starter();
    send.encode(roll);
    send.reset();
    const wire = send.encode(roll);
    expect(wire.same).toEqual([]);
    expect(rollReceiver().decode(overTheWire(wire))).toEqual(roll);
  });

  it("refuses a roll naming a block or field it never received", () => {
    const send = rollSender();
    const roll = starter();
    send.encode(roll);
    const second = send.encode(renameFirstRow(roll, "Ann Lee"));
    expect(() => rollReceiver().decode(overTheWire(second))).toThrow(
      /roll wire: (block \d+ was never sent|place \d+ is past the list)/,
    );
  });
});
