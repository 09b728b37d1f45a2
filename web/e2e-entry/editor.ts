// Test-only entry: mounts the product's editor screen in the real web view for
// a production made from a starter template (or the large benchmark roll) and
// saved through the production store, with probes for the window tests and
// the editor benchmark.
import { flushSync } from "react-dom";
import { buildNewRoll, newRollConfig } from "../src/model";
import { newDocumentId, saveProduction, type Production } from "../src/store/productions";
import { centre, mountEditor } from "./editorMount";
import { frameCounter } from "../src/workspace/preview/PreviewPlayer";
import { drawFrame, scrollOffset } from "../src/render/draw";
import { loadRollImages, storeImage } from "../src/render/pictures";
import type { RollAction } from "../src/edit/actionTypes";
import type { HistoryAction } from "../src/edit/history";
import { rowRenderCount } from "../src/workspace/outline/rowsEditor";
import { deriveEditor, deriveRuns } from "../src/workspace/derived";
import { findingsRuns } from "../src/workspace/compliance/useOpenFindings";
import { largeRoll } from "./largeRoll";
import { bareInput } from "./bareInput";
import { typeKey } from "./typeKey";
import type { PairsBlock } from "../src/model/roll";
import { registerWordListLoader } from "../src/lexicon/spell";
import { searchOutline, timeOfHit } from "../src/lexicon/search";
import { readSystemWordList } from "../src/store/wordList";
import sheetSheet from "../src/sheet/sheet.css?inline";
import exportSheet from "../src/workspace/export/export.css?inline";
import finishSheet from "../src/workspace/finish/finish.css?inline";

async function create(name: string, kind: "full" | "simple" | "large" = "full"): Promise<string> {
  const roll = kind === "large" ? largeRoll() : buildNewRoll({ config: newRollConfig("film"), kind });
  const p: Production = { id: newDocumentId(), name, updatedAt: Date.now(), roll };
  await saveProduction(p);
  return p.id;
}

async function open(id: string): Promise<{ name: string; blocks: number }> {
  // The spell checker reads the system word list as the app does.
  registerWordListLoader(() => readSystemWordList());
  const p = await mountEditor(id, "e2e-editor-style", [sheetSheet, exportSheet, finishSheet]);
  return { name: p.name, blocks: p.roll.blocks.length };
}

const nextFrame = () => new Promise<number>((r) => requestAnimationFrame(() => r(performance.now())));

const nextTask = () => new Promise<void>((r) => setTimeout(r, 0));

const sleepUntil = (t: number) => new Promise<void>((r) => setTimeout(r, Math.max(0, t - performance.now())));

// The gaps between animation frames while `run` goes on: the longest is the
// longest the page was kept from drawing.
async function frameGaps<T>(run: () => Promise<T>): Promise<{ value: T; longest: number }> {
  let longest = 0;
  let last = await nextFrame();
  let going = true;
  const tick = (t: number) => {
    longest = Math.max(longest, t - last);
    last = t;
    if (going) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  try {
    return { value: await run(), longest };
  } finally {
    going = false;
  }
}

// The longest stretch the page's thread was held over `run`, from a chain of
// zero-delay timers: a gap between two of them is a task (or a frame's
// rendering) that ran in between. The browser spaces nested timers 4 ms apart,
// which is taken off.
async function taskGaps<T>(run: () => Promise<T>): Promise<{ value: T; longest: number }> {
  let longest = 0;
  let last = performance.now();
  let going = true;
  const tick = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last - 4);
    last = now;
    if (going) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  try {
    return { value: await run(), longest: Math.max(0, longest) };
  } finally {
    going = false;
  }
}

// Types one character at the end of a name field `count` times, one keystroke
// every `intervalMs` through the web view's editing, as a key arrives. Script:
// the page's input listeners; keystroke: the editing and the listeners.
// Field: from the moment the key was due (so time the page was busy counts)
// to the next frame, when the field shows it. Derived: from the key to
// the frame after the editor's derived values took the new roll; findings: to
// the frame after the credit rules' findings did. Rows: credit rows drawn per
// keystroke. Longest: the longest gap between frames over the whole run;
// longest task: the longest the page's thread was held (taskGaps). With
// keys a second apart, each key waits for derived and findings (`follow`; not
// for a bare input, which has neither) and the next is due a second after the
// later of the key and that wait, so a slow catch-up is not counted twice.
async function typing(count: number, selector: string, intervalMs: number, nth = 0, follow = true) {
  const input = await fieldFor(selector, nth);
  input.focus();
  const field: number[] = [];
  const derived: number[] = [];
  const findings: number[] = [];
  const rowsPerKey: number[] = [];
  const script: number[] = [];
  const keystroke: number[] = [];
  await nextFrame();
  const { value: longestTask, longest } = await frameGaps(async () => {
    const { longest: task } = await taskGaps(async () => {
      let due = performance.now();
      for (let i = 0; i < count; i++) {
        if (i > 0) due += intervalMs;
        await sleepUntil(due);
        const rows = rowRenderCount.value;
        const runs = deriveRuns.value;
        const found = findingsRuns.value;
        const key = typeKey(input, "x");
        script.push(key.script);
        keystroke.push(key.keystroke);
        const shown = await nextFrame();
        field.push(shown - due);
        rowsPerKey.push(rowRenderCount.value - rows);
        if (intervalMs >= 500 && follow) {
          let caught = shown;
          while (deriveRuns.value === runs && caught - due < 5000) caught = await nextFrame();
          derived.push(caught - due);
          while (findingsRuns.value === found && caught - due < 5000) caught = await nextFrame();
          findings.push(caught - due);
          due = Math.max(due, caught - intervalMs);
        }
      }
    });
    return task;
  });
  return { field, derived, findings, rowsPerKey, script, keystroke, longest, longestTask, value: input.value };
}

/** The field to type in; a long outline mounts only the rows near the view, so the first open credits are scrolled to. */
async function fieldFor(selector: string, nth: number): Promise<HTMLInputElement> {
  const find = () => document.querySelectorAll<HTMLInputElement>(selector)[nth];
  if (!find()) {
    const open = [...document.querySelectorAll(".outline .blk.open")].find((b) => b.querySelector(".rows-chunk"));
    open?.scrollIntoView({ block: "start" });
    for (let i = 0; i < 60 && !find(); i++) await nextFrame();
  }
  const input = find();
  if (!input) throw new Error(`no field ${selector}`);
  return input;
}

// Whether the editor's derived values and the top bar's findings are those of the roll now open.
const derivedNow = () => centre !== null && centre.derived.roll === centre.liveRoll();
const findingsNow = () => centre !== null && findingsRuns.roll === centre.liveRoll();

// Waits (a frame at a time, up to `ms`) until the derived values and findings are the open roll's.
async function caughtUp(ms = 600000): Promise<boolean> {
  const end = performance.now() + ms;
  while (!(derivedNow() && findingsNow()) && performance.now() < end) await nextFrame();
  return derivedNow() && findingsNow();
}

// Bursts of `keys` characters typed `intervalMs` apart at the end of a name
// field; after each burst's last key, how long until the derived layout (the
// editor's derived values) and the findings (the top bar's counts) are the
// typed roll's, to the frame that shows them, and the longest gap between
// frames meanwhile, when the page has only the derived work to take in.
async function catchUp(bursts: number, keys: number, intervalMs: number, selector: string) {
  const derived: number[] = [];
  const findings: number[] = [];
  const longest: number[] = [];
  for (let b = 0; b < bursts; b++) {
    await caughtUp();
    const input = await fieldFor(selector, b % 3);
    input.focus();
    let due = performance.now();
    for (let i = 0; i < keys; i++) {
      if (i > 0) due += intervalMs;
      await sleepUntil(due);
      typeKey(input, "x");
    }
    const last = due;
    await nextFrame();
    const { value, longest: gap } = await frameGaps(async () => {
      let t = await nextFrame();
      let shown = NaN;
      for (; !(derivedNow() && findingsNow()) && t - last < 60000; t = await nextFrame())
        if (derivedNow() && Number.isNaN(shown)) shown = t - last;
      return { derived: Number.isNaN(shown) ? t - last : shown, findings: t - last };
    });
    longest.push(gap);
    derived.push(value.derived);
    findings.push(value.findings);
  }
  return { derived, findings, longest };
}

// A plain input outside the editor, on the same page: the yardstick for typing.
function bareField(): string {
  bareInput().value = "";
  return "#e2e-bare-input";
}

// Edits the roll for `ms`: five keys 200 ms apart into each open name field in turn,
// with an undo now and then, as a person would edit.
async function editFor(ms: number, selector: string): Promise<number> {
  const end = performance.now() + ms;
  let keys = 0;
  while (performance.now() < end) {
    const fields = document.querySelectorAll(selector).length;
    await typing(5, selector, 200, (keys / 5) % Math.max(1, fields));
    keys += 5;
    if (keys % 20 === 0) flushSync(() => (centre!.dispatch as (a: HistoryAction) => void)({ type: "undo" }));
  }
  return keys;
}

// One derivation of the large roll on the page: of a roll seen for the first
// time (nothing kept applies), and of that roll with one name changed.
function deriveMs(runs: number) {
  const ms: number[] = [];
  const edited: number[] = [];
  for (let i = 0; i < runs; i++) {
    const roll = largeRoll();
    let t0 = performance.now();
    deriveEditor(roll);
    ms.push(performance.now() - t0);
    const at = roll.blocks.findIndex((b) => b.type === "pairs");
    const block = roll.blocks[at] as PairsBlock;
    const changed = { ...block, rows: block.rows.map((r, j) => (j === 0 ? { ...r, name: `${r.name}x` } : r)) };
    t0 = performance.now();
    deriveEditor({ ...roll, blocks: roll.blocks.map((b, j) => (j === at ? changed : b)) });
    edited.push(performance.now() - t0);
  }
  return { ms, edited };
}

// Opens sections until at least `rows` credit rows are open (a long section
// mounts only the rows near the view), a task between clicks and a frame now
// and then, as a person's clicks would come: clicks flushed back to back in
// one task nest React's updates until it gives up on the editor; answers the
// rows open.
async function expandRows(rows: number): Promise<number> {
  const roll = centre!.liveRoll();
  const rowsOf = (blk: Element) => {
    const block = roll.blocks.find((b) => `blk-${b.id}` === blk.id);
    return block && "rows" in block ? block.rows.length : 0;
  };
  let open = 0;
  for (const blk of document.querySelectorAll(".outline .blk.open")) open += rowsOf(blk);
  let clicks = 0;
  for (const caret of document.querySelectorAll<HTMLButtonElement>(".outline .blk:not(.open) > .blk-head > .caret")) {
    if (open >= rows) break;
    flushSync(() => caret.click());
    open += rowsOf(caret.closest(".blk")!);
    if (++clicks % 10 === 0) await nextFrame();
    else await nextTask();
  }
  await nextFrame();
  return open;
}

/** Credit rows mounted in the outline. */
const rowsMounted = () => document.querySelectorAll(".outline .erow").length;

const flushClick = (el: HTMLElement) => flushSync(() => el.click());

function dispatch(action: RollAction): void {
  flushSync(() => centre!.dispatch(action));
}

const rollNow = () => centre!.liveRoll();

// A picture made in the page and stored like a dropped file, pinned to a block.
async function pinPicture(blockId: string, x: number, y: number): Promise<string> {
  const c = new OffscreenCanvas(320, 200);
  const g = c.getContext("2d")!;
  g.fillStyle = "#d9a441";
  g.fillRect(0, 0, 320, 200);
  g.fillStyle = "#1d3557";
  g.fillRect(40, 40, 240, 120);
  const stored = await storeImage(await c.convertToBlob({ type: "image/png" }));
  if (!stored) throw new Error("picture not stored");
  const block = centre!.liveRoll().blocks.find((b) => b.id === blockId)!;
  const pin = {
    id: stored.id,
    src: stored.src,
    imgWidth: stored.imgWidth,
    imgHeight: stored.imgHeight,
    height: 540,
    x,
    y,
  };
  dispatch({ type: "setBlockMeta", id: blockId, patch: { pictures: [...(block.pictures ?? []), pin] } });
  return stored.id;
}

// Where a pinned picture of a card is drawn, in window pixels.
function pictureOnScreen(pictureId: string) {
  const tl = centre!.derived.timeline;
  const canvas = document.querySelector<HTMLCanvasElement>(".pv-canvas")!.getBoundingClientRect();
  const s = canvas.width / tl.width;
  for (const seg of tl.segments) {
    const img = seg.layout.images.find((i) => i.pictureId === pictureId);
    if (!img) continue;
    const y = img.y - scrollOffset(seg, 0, tl.height);
    return {
      x: canvas.left + (img.x + img.width / 2) * s,
      y: canvas.top + (y + img.height / 2) * s,
      w: img.width * s,
      h: img.height * s,
      frameCentre: canvas.left + (tl.width / 2) * s,
    };
  }
  return null;
}

const framesDrawn = () => frameCounter.drawn;

// The preview canvas's backing and shown size, and how many of its pixels
// differ from the frame it shows as a render draws that frame.
async function previewAgainstRender() {
  const tl = centre!.derived.timeline;
  const canvas = document.querySelector<HTMLCanvasElement>(".pv-canvas")!;
  const box = canvas.getBoundingClientRect();
  const frame = Number(document.querySelector(".pv-frame")!.textContent!.replace(/^f/, ""));
  const size = {
    backing: `${canvas.width}x${canvas.height}`,
    shown: `${Math.round(box.width)}x${Math.round(box.height)}`,
    frameSize: `${tl.width}x${tl.height}`,
  };
  if (canvas.width !== tl.width || canvas.height !== tl.height) return { ...size, frame, differing: null };
  const render = new OffscreenCanvas(tl.width, tl.height).getContext("2d", { willReadFrequently: true })!;
  drawFrame(render, tl, frame, await loadRollImages(centre!.roll));
  const a = render.getImageData(0, 0, tl.width, tl.height).data;
  const b = canvas.getContext("2d")!.getImageData(0, 0, tl.width, tl.height).data;
  let differing = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) differing++;
  }
  return { ...size, frame, differing };
}

// The times the search's hits are on screen, from the editor's own timeline.
function hitTimes(query: string) {
  const tl = centre!.derived.timeline;
  return { fps: tl.fps, times: searchOutline(centre!.liveRoll(), query).map((h) => timeOfHit(tl, h) ?? null) };
}

Object.assign(globalThis, {
  orvaneEditor: {
    create,
    open,
    typing,
    caughtUp,
    catchUp,
    bareField,
    editFor,
    deriveMs,
    expandRows,
    rowsMounted,
    flushClick,
    dispatch,
    rollNow,
    pinPicture,
    pictureOnScreen,
    framesDrawn,
    previewAgainstRender,
    hitTimes,
  },
});
