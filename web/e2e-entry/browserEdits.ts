// Test-only entry: the review of 300 browser edits mounted in the real web
// view, and toggles of a cell and of a section timed from the click to the
// painted frame, beside the same wait with nothing changed.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import type { BrowserEditsPreview } from "../src/cloud/browserEdits";
import type { StagedEdit } from "../src/cloud/stagedEdits";
import { blankRoll, newRollConfig, type Block, type Roll } from "../src/model/roll";
import { BrowserChangesReview } from "../src/ui/review/BrowserChangesReview";
import reviewSheet from "../src/ui/review/review.css?inline";

function rollOf(sections: number, rows: number): Roll {
  const blocks: Block[] = [];
  for (let s = 0; s < sections; s++) {
    blocks.push({
      id: `b${s}`,
      type: "pairs",
      heading: `SECTION ${s + 1}`,
      rows: Array.from({ length: rows }, (_, r) => ({ id: `b${s}r${r}`, role: `Role ${r}`, name: `Person ${s}-${r}` })),
    });
  }
  return { ...blankRoll(newRollConfig("film")), blocks };
}

function editsOf(roll: Roll, count: number): StagedEdit[] {
  const out: StagedEdit[] = [];
  for (const b of roll.blocks) {
    if (b.type !== "pairs") continue;
    for (const r of b.rows) {
      if (out.length === count) return out;
      out.push({
        id: `e${out.length}`,
        block_id: b.id,
        row_id: r.id,
        field: "name",
        old_value: r.name,
        new_value: `${r.name} Jr`,
        op: "set",
        after_row_id: null,
        author_id: "u1",
        created_at: new Date(Date.UTC(2026, 0, 1) + out.length * 1000).toISOString(),
        from_verification: null,
        held_at: null,
        held_value: null,
      });
    }
  }
  return out;
}

const nextFrame = () =>
  new Promise<number>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now()))));

async function toggles(count: number) {
  const style = document.createElement("style");
  style.textContent = reviewSheet;
  document.head.append(style);
  const roll = rollOf(20, 20);
  const edits = editsOf(roll, count);
  const preview: BrowserEditsPreview = {
    edits,
    outcomes: [],
    authors: { u1: "Rita Reviewer" },
    merged: roll,
    held: [],
  };
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  const t0 = performance.now();
  flushSync(() =>
    root.render(createElement(BrowserChangesReview, { preview, roll, mode: "review", onAccept() {}, onClose() {} })),
  );
  const openMs = (await nextFrame()) - t0;

  const idle: number[] = [];
  for (let i = 0; i < 10; i++) {
    const t = performance.now();
    idle.push((await nextFrame()) - t);
  }
  const click = async (box: HTMLInputElement) => {
    const t = performance.now();
    flushSync(() => box.click());
    return (await nextFrame()) - t;
  };
  const cells: number[] = [];
  const sections: number[] = [];
  for (let i = 0; i < 20; i++) {
    const boxes = host.querySelectorAll<HTMLInputElement>(".sync-row input.sync-toggle");
    cells.push(await click(boxes[(i * 13) % boxes.length]));
    const heads = host.querySelectorAll<HTMLInputElement>(".sync-section-head input.sync-toggle");
    sections.push(await click(heads[i % heads.length]));
  }
  root.unmount();
  host.remove();
  style.remove();
  return { rows: edits.length, openMs, idle, cells, sections };
}

(globalThis as Record<string, unknown>).orvaneBrowserEdits = { toggles };
