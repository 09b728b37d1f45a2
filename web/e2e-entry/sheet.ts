// Test-only entry: the editor screen of the large benchmark roll mounted in
// the real web view with sheet mode open over it, and the steps of typing into
// a cell one at a time, so that the benchmark can read the page thread's
// processor time around each: a cell opened and a character typed, Enter to
// the frame that shows the committed text, and idle frames as the yardstick.
import { newDocumentId, saveProduction } from "../src/store/productions";
import { registerWordListLoader } from "../src/lexicon/spell";
import { readSystemWordList } from "../src/store/wordList";
import { rowRenderCount } from "../src/workspace/outline/rowsEditor";
import { mountEditor } from "./editorMount";
import { largeRoll } from "./largeRoll";
import { bareInput } from "./bareInput";
import { typeKey } from "./typeKey";
import sheetSheet from "../src/sheet/sheet.css?inline";

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(() => r(performance.now())));
const frames = async (n: number) => {
  for (let i = 0; i < n; i++) await nextFrame();
};

/** Stores the large roll, opens it in the editor and opens sheet mode once the outline is drawn. */
async function open(): Promise<{ blocks: number; lines: number }> {
  const roll = largeRoll();
  const id = newDocumentId();
  await saveProduction({ id, name: "Large roll", updatedAt: Date.now(), roll });
  registerWordListLoader(() => readSystemWordList());
  await mountEditor(id, "e2e-sheet-style", [sheetSheet]);
  while (document.querySelectorAll(".outline .blk").length < 400) await nextFrame();
  const button = [...document.querySelectorAll<HTMLButtonElement>(".topbar .seg-b")].find(
    (b) => b.textContent === "Sheet",
  );
  button!.click();
  while (!document.querySelector(".sg-line")) await nextFrame();
  return { blocks: roll.blocks.length, lines: document.querySelectorAll(".sg-line").length };
}

/** The wait of one frame, `n` times. */
async function idle(n: number): Promise<number[]> {
  const out: number[] = [];
  for (let i = 0; i < n; i++) {
    const t = performance.now();
    out.push((await nextFrame()) - t);
  }
  return out;
}

const press = (el: Element) =>
  el.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 }));
const nameCell = (r: string) => document.querySelector(`.sg-cell.sg-name[data-r="${r}"]`);

let editing: { r: string; text: string } | null = null;

/** Opens the editor on the i-th name cell in view and types one character: ms to the next frame. */
async function type(i: number): Promise<number> {
  const cells = [...document.querySelectorAll<HTMLElement>(".sg-cell.sg-name.editable")];
  const r = cells[4 + (i % 6)].dataset.r!;
  // A press selects, a second one on the active cell edits (the first may already have, after Enter moved here).
  let input = document.querySelector<HTMLInputElement>(".sg-edit");
  while (!input) {
    const cell = nameCell(r);
    if (cell) press(cell);
    await nextFrame();
    input = document.querySelector<HTMLInputElement>(".sg-edit");
  }
  // The frame that draws the opened editor goes by before the key.
  await frames(2);
  const text = `${input.value} k${i}`;
  const t0 = performance.now();
  typeKey(input, ` k${i}`);
  const typed = (await nextFrame()) - t0;
  editing = { r, text };
  return typed;
}

/** One character typed into a plain input over the sheet, the yardstick of typing: ms to the next frame. */
async function typeBare(): Promise<number> {
  const el = bareInput();
  if (el.value.length > 40) el.value = "";
  el.focus();
  await frames(2);
  const t0 = performance.now();
  typeKey(el, "x");
  const ms = (await nextFrame()) - t0;
  el.blur();
  return ms;
}

/**
 * Enter in the open cell editor: ms to the frame whose drawing shows the
 * committed text, then `after` more frames so the editor's own turn is taken;
 * and the outline rows drawn under the sheet meanwhile.
 */
async function commit(after: number): Promise<{ committed: number; outlineRows: number }> {
  const { r, text } = editing!;
  const rows = rowRenderCount.value;
  const input = document.querySelector<HTMLInputElement>(".sg-edit")!;
  const t1 = performance.now();
  input.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
  let shown = performance.now();
  while (nameCell(r)?.textContent !== text) {
    if (shown - t1 > 10000) throw new Error(`row ${r} never showed ${text}`);
    shown = await nextFrame();
  }
  await frames(after);
  return { committed: shown - t1, outlineRows: rowRenderCount.value - rows };
}

Object.assign(globalThis, { orvaneSheet: { open, idle, type, typeBare, commit } });
