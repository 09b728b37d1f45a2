// Test-only entry: the product's own timeline and drawing code with probes that
// the window tests and the drawing benchmark run inside the real web view.
import { blankRoll, buildNewRoll, newBlock, newRollConfig, type Block, type Roll, type RollConfig } from "../src/model";
import { setMeasureContext, setWidthCaching, type MeasureContext } from "../src/layout/measure";
import { buildTimeline, timelineFrameCount, type Timeline } from "../src/layout/timeline";
import { rollLayoutDoc } from "../src/layout/blocks";
import { layoutDoc } from "../src/layout/engine";
import { largeRoll } from "./largeRoll";
import type { LayoutDoc, LayoutResult } from "../src/layout/types";
import { drawFrame, drawLayout, scrollOffset, type PictureMap } from "../src/render/draw";
import { drawPicture, type Bitmap } from "../src/render/resample";
import { setLineSprites, setLooseSprites, spriteCounter } from "../src/render/lineSprites";

type Ctx2D = CanvasRenderingContext2D;

function useCanvasMeasuring(): void {
  const c = new OffscreenCanvas(8, 8).getContext("2d");
  if (c) setMeasureContext(c as unknown as MeasureContext);
}

function config(width: number, height: number, background: string | null = "#000000"): RollConfig {
  return { ...newRollConfig("film"), width, height, fps: 24, background };
}

const templateKinds = {
  full: { kind: "full" },
  simple: { kind: "simple" },
  "full-animated": { kind: "full", picture: "animated" },
  "full-documentary": { kind: "full", picture: "documentary" },
  episode: { kind: "episode" },
  "episode-simple": { kind: "episodeSimple" },
  blank: { kind: "blank" },
} as const;

function templateRoll(name: keyof typeof templateKinds, width: number, height: number): Roll {
  const t = templateKinds[name];
  return buildNewRoll({ config: config(width, height), ...t });
}

function canvas(width: number, height: number): { el: HTMLCanvasElement; ctx: Ctx2D } {
  const el = document.createElement("canvas");
  el.width = width;
  el.height = height;
  return { el, ctx: el.getContext("2d", { willReadFrequently: true })! };
}

function png(el: HTMLCanvasElement): string {
  return el.toDataURL("image/png").replace(/^data:image\/png;base64,/, "");
}

function frameOf(t: Timeline, seconds: number): number {
  return Math.round(seconds * t.fps);
}

/** First frame, a card at full opacity and the middle of a scroll, as PNG (base64). */
function artifacts(name: keyof typeof templateKinds, width = 1920, height = 1080) {
  useCanvasMeasuring();
  const roll = templateRoll(name, width, height);
  const t = buildTimeline(roll);
  const picks: { label: string; frame: number; heading?: string }[] = [{ label: "first", frame: 0 }];
  const card = t.segments.find((s) => s.kind === "card");
  if (card && card.kind === "card")
    picks.push({ label: "card", frame: frameOf(t, card.start) + card.phases.before + card.phases.fadeIn });
  const scroll = t.segments.find((s) => s.kind === "scroll");
  if (scroll) picks.push({ label: "mid-scroll", frame: frameOf(t, scroll.start + scroll.duration / 2) });
  // A scrolled section heading in the middle of the frame, so that a look shows headings are drawn.
  for (const seg of t.segments) {
    const line = seg.kind === "scroll" ? seg.layout.lines.find((l) => l.ref?.k === "heading") : undefined;
    if (seg.kind !== "scroll" || !line) continue;
    picks.push({
      label: "heading",
      frame: frameOf(t, seg.start + (line.y - height / 2) / seg.pps),
      heading: line.text,
    });
    break;
  }
  const { el, ctx } = canvas(width, height);
  return picks.map(({ label, frame, heading }) => {
    drawFrame(ctx, t, frame);
    return { label, frame, heading, png: png(el) };
  });
}

function everyFrameDraws(name: keyof typeof templateKinds) {
  useCanvasMeasuring();
  const roll = templateRoll(name, 640, 360);
  const t = buildTimeline(roll);
  const { ctx } = canvas(640, 360);
  const n = timelineFrameCount(t);
  for (let f = 0; f < n; f += 7) drawFrame(ctx, t, f);
  drawFrame(ctx, t, n + 10);
  return n;
}

function features() {
  const { ctx } = canvas(200, 100);
  const out: Record<string, unknown> = { offscreen: typeof OffscreenCanvas === "function" };
  ctx.font = "40px sans-serif";
  const plain = ctx.measureText("AAAA").width;
  out.letterSpacingProperty = "letterSpacing" in ctx;
  ctx.letterSpacing = "10px";
  out.letterSpacingAdds = ctx.measureText("AAAA").width - plain;
  ctx.letterSpacing = "0px";
  ctx.save();
  ctx.scale(0.5, 0.25);
  ctx.translate(10, 0);
  const m = ctx.getTransform();
  out.transform = [m.a, m.b, m.c, m.d, m.e, m.f];
  ctx.restore();
  ctx.imageSmoothingQuality = "high";
  out.smoothingQuality = ctx.imageSmoothingQuality;
  ctx.beginPath();
  ctx.roundRect(0, 0, 100, 100, 30);
  ctx.fillStyle = "#ffffff";
  ctx.fill();
  const corner = ctx.getImageData(1, 1, 1, 1).data[3];
  const middle = ctx.getImageData(50, 50, 1, 1).data[3];
  out.roundRect = { corner, middle };
  // A fill far off the canvas whose shadow is thrown back onto it.
  ctx.clearRect(0, 0, 200, 100);
  ctx.shadowColor = "rgba(255, 0, 0, 1)";
  ctx.shadowOffsetX = 20000;
  ctx.fillRect(120 - 20000, 20, 40, 40);
  ctx.shadowColor = "transparent";
  ctx.shadowOffsetX = 0;
  const px = ctx.getImageData(140, 40, 1, 1).data;
  out.offCanvasShadow = [px[0], px[1], px[2], px[3]];
  return out;
}

function alphaStats(ctx: Ctx2D, w: number, h: number) {
  return ctx.getImageData(0, 0, w, h).data;
}

function scrollRoll(width: number, height: number, background: string | null, count = 24): Roll {
  const roll = blankRoll(config(width, height, background));
  const names = newBlock("names");
  names.heading = "CREW";
  names.rows = Array.from({ length: count }, (_, i) => ({ id: `r${i}`, name: `Person Number ${i}` }));
  roll.blocks = [names];
  return roll;
}

/** With no background every pixel outside the lines' boxes (with their overhang) is transparent. */
function transparentOutsideInk() {
  useCanvasMeasuring();
  const W = 1280;
  const H = 720;
  const t = buildTimeline(scrollRoll(W, H, null));
  const seg = t.segments[0];
  const frame = frameOf(t, seg.duration / 2);
  const { ctx } = canvas(W, H);
  drawFrame(ctx, t, frame);
  const data = alphaStats(ctx, W, H);
  const offset = scrollOffset(seg, frame / t.fps - seg.start, H);
  const inBand = new Uint8Array(H);
  for (const l of seg.layout.lines) {
    const top = Math.floor(l.y - offset - l.ts.fontSize);
    const bottom = Math.ceil(l.y - offset + l.lineHeight + l.ts.fontSize);
    for (let y = Math.max(0, top); y < Math.min(H, bottom); y++) inBand[y] = 1;
  }
  let strayInk = 0;
  let ink = 0;
  let clear = 0;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const a = data[(y * W + x) * 4 + 3];
      if (a === 0) clear++;
      else {
        ink++;
        if (!inBand[y]) strayInk++;
      }
    }
  }
  return { ink, clear, strayInk, total: W * H };
}

/** A card's first frame: the background opaque everywhere, the text barely there. */
function cardFirstFrame() {
  useCanvasMeasuring();
  const W = 1280;
  const H = 720;
  const roll = blankRoll(config(W, H, "#203040"));
  roll.blocks = [{ ...newBlock("card"), card: {} } as Block];
  const t = buildTimeline(roll);
  const seg = t.segments[0];
  if (seg.kind !== "card") throw new Error("no card segment");
  const { ctx } = canvas(W, H);
  const measure = (frame: number) => {
    drawFrame(ctx, t, frame);
    const d = alphaStats(ctx, W, H);
    let minAlpha = 255;
    let maxDiff = 0;
    for (let i = 0; i < d.length; i += 4) {
      minAlpha = Math.min(minAlpha, d[i + 3]);
      maxDiff = Math.max(maxDiff, Math.abs(d[i] - 0x20), Math.abs(d[i + 1] - 0x30), Math.abs(d[i + 2] - 0x40));
    }
    return { minAlpha, maxDiff };
  };
  return { fadeIn: seg.phases.fadeIn, first: measure(0), full: measure(seg.phases.fadeIn) };
}

function bbox(
  data: Uint8ClampedArray,
  W: number,
  H: number,
  test: (r: number, g: number, b: number, a: number) => boolean,
) {
  let x0 = Infinity,
    y0 = Infinity,
    x1 = -Infinity,
    y1 = -Infinity,
    n = 0;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const i = (y * W + x) * 4;
      if (test(data[i], data[i + 1], data[i + 2], data[i + 3])) {
        n++;
        x0 = Math.min(x0, x);
        y0 = Math.min(y0, y);
        x1 = Math.max(x1, x);
        y1 = Math.max(y1, y);
      }
    }
  }
  return { x0, y0, x1, y1, n };
}

/** One white stroked line with a hard red shadow: where the shadow lands, against where the fill is. */
function shadowPlacement(scale: number, stroked: boolean) {
  useCanvasMeasuring();
  const W = 800;
  const H = 300;
  const doc: LayoutDoc = {
    config: config(W / scale, H / scale, null),
    layout: { gutterGap: 0, blockGap: 0, sectionGap: 0, headingGap: 0 },
    blocks: [],
  };
  const ts = {
    fontFamily: "sans-serif",
    weight: 700,
    italic: false,
    underline: false,
    fontSize: 80 / scale,
    leading: 1.2,
    tracking: 0,
    textCase: "none" as const,
    color: "#ffffff",
    shadowColor: "#ff0000",
    shadowOpacity: 100,
    shadowAngle: 135,
    shadowDistance: 30 / scale,
    shadowBlur: 0,
    ...(stroked ? { strokeWidth: 3 / scale, strokeColor: "#000000" } : {}),
  };
  const layout: LayoutResult = {
    lines: [
      {
        text: "HELLO",
        ts,
        y: 60 / scale,
        align: "center",
        anchorX: W / scale / 2,
        lineHeight: 96 / scale,
        blockId: "b",
      },
    ],
    images: [],
    slots: [],
    totalHeight: H / scale,
    width: W / scale,
    breaks: [],
    tops: {},
    splits: [],
  };
  const { ctx } = canvas(W, H);
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  drawLayout(ctx, layout, doc, 0);
  const d = alphaStats(ctx, W, H);
  const white = bbox(d, W, H, (r, g, b, a) => a > 200 && r > 200 && g > 200 && b > 200);
  const red = bbox(d, W, H, (r, g, b, a) => a > 200 && r > 180 && g < 60 && b < 60);
  return { white, red, expected: 30 * Math.sin(Math.PI / 4) };
}

/** Two consecutive scroll frames: the second is the first moved up by exactly the step. */
function scrollStep() {
  useCanvasMeasuring();
  const W = 1280;
  const H = 720;
  const t = buildTimeline(scrollRoll(W, H, "#000000"));
  const seg = t.segments[0];
  const n = frameOf(t, seg.duration / 2);
  const { ctx } = canvas(W, H);
  drawFrame(ctx, t, n);
  const a = alphaStats(ctx, W, H).slice();
  drawFrame(ctx, t, n + 1);
  const b = alphaStats(ctx, W, H);
  const step = t.stepPx;
  const diff = (shift: number) => {
    let max = 0;
    let sum = 0;
    let count = 0;
    for (let y = 0; y + shift < H; y++) {
      for (let x = 0; x < W * 4; x++) {
        const v = Math.abs(b[y * W * 4 + x] - a[(y + shift) * W * 4 + x]);
        max = Math.max(max, v);
        sum += v;
        count++;
      }
    }
    return { max, mean: sum / count };
  };
  let inkRows = 0;
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      if (a[(y * W + x) * 4] > 128) {
        inkRows++;
        break;
      }
    }
  }
  return { step, inkRows, shifted: diff(step), unshifted: diff(0), offByOne: diff(step + 1) };
}

/** A picture under a fractional transform lands on whole device pixels: no partly covered edge pixels. */
async function pictureSnapping() {
  const src = new OffscreenCanvas(1000, 500);
  const s = src.getContext("2d")!;
  s.fillStyle = "#ff0000";
  s.fillRect(0, 0, 1000, 500);
  const bmp = await createImageBitmap(src);
  const { ctx } = canvas(400, 300);
  ctx.setTransform(0.37, 0, 0, 0.37, 0.3, 0.45);
  drawPicture(ctx, bmp, 10.3, 20.7, 648.6, 324.3, 0, undefined);
  const d = ctx.getImageData(0, 0, 400, 300).data;
  const box = bbox(d, 400, 300, (_r, _g, _b, a) => a > 0);
  // Every pixel of the box is fully covered (resampling may leave a channel a
  // step or two under full); a box between pixels would leave half-covered edges.
  let partial = 0;
  for (let y = box.y0; y <= box.y1; y++) {
    for (let x = box.x0; x <= box.x1; x++) if (d[(y * 400 + x) * 4 + 3] < 250) partial++;
  }
  return { partial, width: box.x1 - box.x0 + 1, height: box.y1 - box.y0 + 1, x0: box.x0, y0: box.y0 };
}

async function logoBitmaps(srcs: Iterable<string>): Promise<Map<string, Bitmap>> {
  const out = new Map<string, Bitmap>();
  let i = 0;
  for (const src of srcs) {
    if (out.has(src)) continue;
    const c = new OffscreenCanvas(1200, 600);
    const g = c.getContext("2d")!;
    g.fillStyle = `hsl(${(i++ * 67) % 360} 70% 60%)`;
    g.beginPath();
    g.roundRect(40, 40, 1120, 520, 80);
    g.fill();
    g.fillStyle = "#ffffff";
    g.font = "bold 220px sans-serif";
    g.fillText("LOGO", 260, 380);
    out.set(src, await createImageBitmap(c));
  }
  return out;
}

function busyRoll(width: number, height: number, shadows: boolean): Roll {
  const roll = blankRoll(config(width, height, "#000000"));
  for (const key of shadows ? Object.keys(roll.styles) : []) {
    roll.styles[key] = {
      ...roll.styles[key],
      shadowColor: "#000000",
      shadowOpacity: 75,
      shadowDistance: 7,
      shadowBlur: 16,
    };
  }
  const grid = newBlock("names");
  grid.heading = "CREW";
  grid.columns = 4;
  grid.rows = Array.from({ length: 160 }, (_, i) => ({ id: `g${i}`, name: `Crew Member ${i}` }));
  const logos = newBlock("logo");
  logos.columns = 5;
  logos.logos = Array.from({ length: 5 }, (_, i) => ({
    id: `l${i}`,
    src: `bench:logo${i}`,
    imgWidth: 1200,
    imgHeight: 600,
  }));
  const tail = newBlock("names");
  tail.heading = "MORE";
  tail.columns = 4;
  tail.rows = grid.rows.map((r) => ({ ...r, id: `t${r.id}` }));
  roll.blocks = [grid, logos, tail];
  return roll;
}

/** Milliseconds per frame of drawing and of reading back its pixels, on a busy frame. */
async function bench(width: number, height: number, frames = 30, shadows = true, sprites = true) {
  useCanvasMeasuring();
  setLineSprites(sprites);
  const t = buildTimeline(busyRoll(width, height, shadows));
  const seg = t.segments[0];
  const pictures: PictureMap = await logoBitmaps(seg.layout.images.map((i) => i.src));
  // The frame where the logo row sits in the middle, names above and below.
  const logo = seg.layout.images[0];
  const start = Math.max(0, Math.round((logo.y + logo.height / 2 - height / 2) / t.stepPx));
  const { ctx } = canvas(width, height);
  for (let i = 0; i < 3; i++) {
    drawFrame(ctx, t, start + i, pictures);
    ctx.getImageData(0, 0, width, height);
  }
  let draw = 0;
  let read = 0;
  let lines = 0;
  for (let i = 0; i < frames; i++) {
    const f = start + i;
    const t0 = performance.now();
    drawFrame(ctx, t, f, pictures);
    const t1 = performance.now();
    const px = ctx.getImageData(0, 0, width, height);
    const t2 = performance.now();
    draw += t1 - t0;
    read += t2 - t1;
    if (px.data[0] > 255) lines++;
  }
  const offset = start * t.stepPx;
  const visible = seg.layout.lines.filter((l) => l.y - offset > -l.lineHeight && l.y - offset < height).length;
  const shown = seg.layout.images.filter((i) => i.y - offset > -i.height && i.y - offset < height).length;
  setLineSprites(true);
  return {
    width,
    height,
    frames,
    drawMs: draw / frames,
    readMs: read / frames,
    visibleLines: visible + lines,
    visiblePictures: shown,
  };
}

/**
 * The busy shadowed frames drawn directly and through line sprites, scrolled
 * frame by frame and at a preview's scale: the largest channel difference and
 * how many pixels differ at all.
 */
async function spriteDifference(width: number, height: number, scale = 1, frames = 4) {
  useCanvasMeasuring();
  const t = buildTimeline(busyRoll(width, height, true));
  const pictures: PictureMap = await logoBitmaps(t.segments[0].layout.images.map((i) => i.src));
  const w = Math.round(width * scale);
  const h = Math.round(height * scale);
  const frameData = (on: boolean) => {
    setLineSprites(on);
    const { ctx } = canvas(w, h);
    ctx.setTransform(scale, 0, 0, scale, 0, 0);
    // Frame after frame, so that later frames copy sprites made for earlier ones.
    return Array.from({ length: frames }, (_, f) => {
      drawFrame(ctx, t, 40 + f, pictures);
      return ctx.getImageData(0, 0, w, h).data;
    });
  };
  const direct = frameData(false);
  const sprited = frameData(true);
  let max = 0;
  let differing = 0;
  direct.forEach((a, f) => {
    const b = sprited[f];
    for (let i = 0; i < a.length; i += 4) {
      const d = Math.max(
        Math.abs(a[i] - b[i]),
        Math.abs(a[i + 1] - b[i + 1]),
        Math.abs(a[i + 2] - b[i + 2]),
        Math.abs(a[i + 3] - b[i + 3]),
      );
      if (d > 0) differing++;
      if (d > max) max = d;
    }
  });
  return { max, differing, pixels: w * h * frames };
}

/**
 * The busy shadowed frames scrolled at a scale that is not whole, drawn
 * directly and through loosely placed sprites: the sprites made, exactly and
 * loosely placed, and how far the loose frames are from the direct ones.
 */
async function looseSprites(width: number, height: number, scale: number, frames: number) {
  useCanvasMeasuring();
  const t = buildTimeline(busyRoll(width, height, true));
  const w = Math.floor(width * scale);
  const h = Math.floor(height * scale);
  const frameData = (sprites: boolean, loose: boolean) => {
    setLineSprites(sprites);
    const { ctx } = canvas(w, h);
    setLooseSprites(ctx, loose);
    ctx.setTransform(w / width, 0, 0, h / height, 0, 0);
    const made = spriteCounter.made;
    const data = Array.from({ length: frames }, (_, f) => {
      drawFrame(ctx, t, 40 + f);
      return ctx.getImageData(0, 0, w, h).data;
    });
    return { data, made: spriteCounter.made - made };
  };
  const direct = frameData(false, false);
  const exact = frameData(true, false);
  const loose = frameData(true, true);
  // Mean channel difference from the direct frames, each against the frame `by` later.
  const apart = (xs: Uint8ClampedArray[], by = 0) => {
    let sum = 0;
    for (let f = 0; f + by < frames; f++) {
      const a = direct.data[f + by];
      const b = xs[f];
      for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
    }
    return sum / (w * h * 4 * (frames - by));
  };
  setLineSprites(true);
  return {
    exactMade: exact.made,
    looseMade: loose.made,
    exact: apart(exact.data),
    loose: apart(loose.data),
    step: apart(direct.data, 1),
  };
}

function layoutRun(roll: Roll) {
  const t0 = performance.now();
  const doc = rollLayoutDoc(roll);
  const t1 = performance.now();
  const result = layoutDoc(doc);
  const t2 = performance.now();
  return { doc: t1 - t0, layout: t2 - t1, both: t2 - t0, items: doc.blocks.length, lines: result.lines.length };
}

/**
 * rollLayoutDoc + layoutDoc of the large roll on the real canvas measurer: the
 * page's first run, then `cold` runs each on a fresh measuring context, `warm`
 * runs on one context and as many on the fallback measurer; milliseconds per run.
 */
async function layoutBench(cold: number, warm: number) {
  await document.fonts.ready;
  const roll = largeRoll();
  useCanvasMeasuring();
  const first = layoutRun(roll);
  const coldRuns = Array.from({ length: cold }, () => (useCanvasMeasuring(), layoutRun(roll)));
  useCanvasMeasuring();
  const warmRuns = Array.from({ length: warm }, () => layoutRun(roll));
  setWidthCaching(false);
  const uncachedRuns = Array.from({ length: warm }, () => layoutRun(roll));
  setWidthCaching(true);
  setMeasureContext(null);
  const fallbackRuns = Array.from({ length: warm }, () => layoutRun(roll));
  useCanvasMeasuring();
  const names = roll.blocks.reduce((n, b) => n + (b.type === "pairs" || b.type === "names" ? b.rows.length : 0), 0);
  return {
    blocks: roll.blocks.length,
    names,
    items: first.items,
    lines: first.lines,
    first,
    coldRuns,
    warmRuns,
    uncachedRuns,
    fallbackRuns,
  };
}

/**
 * One run on a context that counts and times what measuring asks of it: the
 * page's first run when `first`, else a run after one uncounted warm-up.
 */
async function layoutProfile(first: boolean) {
  await document.fonts.ready;
  const roll = largeRoll();
  const ctx = new OffscreenCanvas(8, 8).getContext("2d")!;
  const seen = new Set<string>();
  const p = {
    measureCalls: 0,
    measureMs: 0,
    fontSets: 0,
    fontMs: 0,
    spacingSets: 0,
    spacingMs: 0,
    distinct: 0,
    docMs: 0,
    totalMs: 0,
  };
  const counting = {
    get font() {
      return ctx.font;
    },
    set font(v: string) {
      const t = performance.now();
      ctx.font = v;
      p.fontMs += performance.now() - t;
      p.fontSets++;
    },
    get letterSpacing() {
      return ctx.letterSpacing;
    },
    set letterSpacing(v: string) {
      const t = performance.now();
      ctx.letterSpacing = v;
      p.spacingMs += performance.now() - t;
      p.spacingSets++;
    },
    measureText(text: string) {
      seen.add(`${ctx.font}|${ctx.letterSpacing}|${text}`);
      const t = performance.now();
      const m = ctx.measureText(text);
      p.measureMs += performance.now() - t;
      p.measureCalls++;
      return m;
    },
  };
  setMeasureContext(counting as unknown as MeasureContext);
  if (!first) layoutRun(roll);
  p.fontSets = p.spacingSets = p.measureCalls = p.fontMs = p.spacingMs = p.measureMs = 0;
  seen.clear();
  const run = layoutRun(roll);
  p.docMs = run.doc;
  p.totalMs = run.both;
  p.distinct = seen.size;
  useCanvasMeasuring();
  return p;
}

/** The page's first run on the fallback measurer: what a cold run costs without measuring. */
async function layoutFirstFallback() {
  const roll = largeRoll();
  setMeasureContext(null);
  const run = layoutRun(roll);
  useCanvasMeasuring();
  return run;
}

(globalThis as Record<string, unknown>).orvaneDraw = {
  templateNames: () => Object.keys(templateKinds),
  artifacts,
  everyFrameDraws,
  features,
  transparentOutsideInk,
  cardFirstFrame,
  shadowPlacement,
  scrollStep,
  pictureSnapping,
  bench,
  spriteDifference,
  looseSprites,
  layoutBench,
  layoutProfile,
  layoutFirstFallback,
};
