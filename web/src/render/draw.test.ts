import {
  currentRollVersion,
  newBlock,
  newDefaultLayout,
  newDefaultStyleSheet,
  defaultTextStyle,
  type Block,
  type Roll,
  type TextStyle,
} from "../model";
import { buildTimeline, timelineFrameCount } from "../layout/timeline";
import type { LayoutDoc, LayoutImage, LayoutLine, LayoutResult } from "../layout/types";
import type { DrawContext } from "./context";
import { drawFrame, drawLayout, scrollOffset, shadowRgba } from "./draw";
import { halvingPlan, type Bitmap } from "./resample";

interface Op {
  op: string;
  alpha: number;
  args: unknown[];
  shadowColor: string;
  shadowOffsetX: number;
  shadowOffsetY: number;
  shadowBlur: number;
  fillStyle: string;
  letterSpacing: string;
}

/** A 2D context that records what is drawn and the state it is drawn with. */
class Recorder {
  ops: Op[] = [];
  globalAlpha = 1;
  fillStyle = "#000";
  strokeStyle = "#000";
  shadowColor = "transparent";
  shadowBlur = 0;
  shadowOffsetX = 0;
  shadowOffsetY = 0;
  letterSpacing = "0px";
  font = "";
  textAlign = "start";
  textBaseline = "alphabetic";
  lineWidth = 1;
  lineJoin = "miter";
  miterLimit = 10;
  private m = { a: 1, b: 0, c: 0, d: 1, e: 0, f: 0 };
  private stack: Record<string, unknown>[] = [];
  constructor(scale = 1) {
    this.m = { a: scale, b: 0, c: 0, d: scale, e: 0, f: 0 };
  }
  private rec(op: string, args: unknown[]) {
    this.ops.push({
      op,
      args,
      alpha: this.globalAlpha,
      shadowColor: this.shadowColor,
      shadowOffsetX: this.shadowOffsetX,
      shadowOffsetY: this.shadowOffsetY,
      shadowBlur: this.shadowBlur,
      fillStyle: this.fillStyle,
      letterSpacing: this.letterSpacing,
    });
  }
  getTransform() {
    return { ...this.m };
  }
  setTransform(a: number, b: number, c: number, d: number, e: number, f: number) {
    this.m = { a, b, c, d, e, f };
  }
  save() {
    this.stack.push({ globalAlpha: this.globalAlpha, m: { ...this.m }, shadowColor: this.shadowColor });
  }
  restore() {
    const s = this.stack.pop()!;
    this.globalAlpha = s.globalAlpha as number;
    this.m = s.m as typeof this.m;
  }
  clearRect(...a: unknown[]) {
    this.rec("clearRect", a);
  }
  fillRect(...a: unknown[]) {
    this.rec("fillRect", a);
  }
  strokeRect(...a: unknown[]) {
    this.rec("strokeRect", a);
  }
  fillText(...a: unknown[]) {
    this.rec("fillText", a);
  }
  strokeText(...a: unknown[]) {
    this.rec("strokeText", a);
  }
  drawImage(...a: unknown[]) {
    this.rec("drawImage", a);
  }
  beginPath() {}
  roundRect(...a: unknown[]) {
    this.rec("roundRect", a);
  }
  clip() {}
  text(op = "fillText") {
    return this.ops.filter((o) => o.op === op);
  }
}

const asCtx = (r: Recorder) => r as unknown as DrawContext;

const style = (over: Partial<TextStyle> = {}): TextStyle => ({
  ...defaultTextStyle,
  fontSize: 50,
  leading: 1.2,
  ...over,
});

function line(over: Partial<LayoutLine> = {}): LayoutLine {
  return { text: "Name", ts: style(), y: 100, align: "center", anchorX: 500, lineHeight: 60, blockId: "b1", ...over };
}

function layoutOf(lines: LayoutLine[], images: LayoutImage[] = []): LayoutResult {
  return { lines, images, slots: [], totalHeight: 1000, width: 1000, breaks: [], tops: {}, splits: [] };
}

function docOf(background: string | null = null): LayoutDoc {
  return {
    config: {
      width: 1000,
      height: 500,
      fps: 24,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 2 },
      shutterAngle: 180,
      background,
    },
    layout: newDefaultLayout(),
    blocks: [],
  };
}

function roll(blocks: Block[], background: string | null = "#101010"): Roll {
  return {
    version: currentRollVersion,
    config: {
      width: 1920,
      height: 1080,
      fps: 24,
      speed: { kind: "pixelsPerFrame", pixelsPerFrame: 4 },
      shutterAngle: 180,
      background,
    },
    styles: newDefaultStyleSheet(),
    layout: newDefaultLayout(),
    blocks,
  };
}

describe("text effects", () => {
  const shadow = { shadowColor: "#ff0000", shadowOpacity: 50, shadowDistance: 10, shadowBlur: 4, shadowAngle: 90 };

  test("shadowed and stroked: the shadow comes from an off-canvas fill, then the stroke, then the fill", () => {
    const r = new Recorder(0.5);
    drawLayout(asCtx(r), layoutOf([line({ ts: style({ ...shadow, strokeWidth: 3 }) })]), docOf(), 0);
    const drawn = r.ops.filter((o) => o.op === "fillText" || o.op === "strokeText");
    expect(drawn.map((o) => o.op)).toEqual(["fillText", "strokeText", "fillText"]);
    const [cast, stroke, fill] = drawn;
    expect(cast.args[1]).toBeCloseTo(500 - 20000 / 0.5, 6);
    expect(cast.shadowColor).toBe("rgba(255, 0, 0, 0.5)");
    // Angle 90: straight down; offsets and blur in device pixels.
    expect(cast.shadowOffsetX).toBeCloseTo(20000, 6);
    expect(cast.shadowOffsetY).toBeCloseTo(5, 9);
    expect(cast.shadowBlur).toBe(2);
    for (const o of [stroke, fill]) {
      expect(o.shadowColor).toBe("transparent");
      expect(o.args[1]).toBe(500);
    }
  });

  test("stroked only: stroke under the fill; shadowed only: one shadowed fill", () => {
    const a = new Recorder();
    drawLayout(asCtx(a), layoutOf([line({ ts: style({ strokeWidth: 2 }) })]), docOf(), 0);
    expect(a.ops.filter((o) => /Text$/.test(o.op)).map((o) => o.op)).toEqual(["strokeText", "fillText"]);

    const b = new Recorder();
    drawLayout(asCtx(b), layoutOf([line({ ts: style(shadow) })]), docOf(), 0);
    const fills = b.text();
    expect(fills).toHaveLength(1);
    expect(fills[0].args[1]).toBe(500);
    expect(fills[0].shadowOffsetY).toBeCloseTo(10, 9);
  });

  test("an underlined shadowed line casts the underline's shadow from off the canvas too", () => {
    const r = new Recorder();
    drawLayout(
      asCtx(r),
      layoutOf([line({ ts: style({ ...shadow, underline: true }), align: "gutter-left" })]),
      docOf(),
      0,
    );
    const boxes = r.ops.filter((o) => o.op === "fillRect");
    expect(boxes).toHaveLength(2);
    expect(boxes[0].args[0]).toBe(500 - 20000);
    expect(boxes[0].shadowColor).not.toBe("transparent");
    // Fallback measuring: 4 characters x 25 px; top 0.09 em under the baseline, 0.07 em thick.
    const baseline = 100 + (60 - 50) / 2 + 40;
    const [bx, by, bw, bh] = boxes[1].args as number[];
    expect([bx, by, bw]).toEqual([500, baseline + 4.5, 100]);
    expect(bh).toBeCloseTo(3.5, 9);
    expect(boxes[1].shadowColor).toBe("transparent");
  });

  test("centred and right-aligned tracked text is moved by the trailing letter spacing", () => {
    const r = new Recorder();
    const ts = style({ tracking: 100 });
    drawLayout(
      asCtx(r),
      layoutOf([line({ ts }), line({ ts, align: "gutter-right" }), line({ ts, text: "" })]),
      docOf(),
      0,
    );
    const xs = r.text().map((o) => o.args[1]);
    expect(xs).toEqual([502.5, 505, 500]);
    expect(r.text()[0].letterSpacing).toBe("5px");
  });

  test.each([
    ["#f00", 50, "rgba(255, 0, 0, 0.5)"],
    ["#00ff80", 150, "rgba(0, 255, 128, 1)"],
    ["#zz0000", 75, "rgba(0, 0, 0, 0.75)"],
    ["#123", -5, "rgba(17, 34, 51, 0)"],
  ])("shadow colour %s at %d %%", (c, o, want) => {
    expect(shadowRgba(c, o)).toBe(want);
  });
});

describe("opacity, culling and focus", () => {
  test("a card's first frame: opaque background, text at 0.5 / fadeIn", () => {
    const c = { ...newBlock("card"), card: {} };
    const t = buildTimeline(roll([c]));
    const r = new Recorder();
    drawFrame(asCtx(r), t, 0);
    const bg = r.ops.find((o) => o.op === "fillRect")!;
    expect(bg.alpha).toBe(1);
    expect(bg.fillStyle).toBe("#101010");
    expect(r.text().length).toBeGreaterThan(0);
    for (const o of r.text()) expect(o.alpha).toBeCloseTo(0.5 / 12, 12);
    expect(r.globalAlpha).toBe(1);
  });

  test("no background leaves the frame cleared and unfilled", () => {
    const r = new Recorder();
    drawFrame(asCtx(r), buildTimeline(roll([{ ...newBlock("card"), card: {} }], null)), 20);
    expect(r.ops[0].op).toBe("clearRect");
    expect(r.ops.some((o) => o.op === "fillRect")).toBe(false);
  });

  test("a scroll starts below the frame and past its end shows only the background", () => {
    const names = { ...newBlock("names"), heading: "THANKS", rows: [{ id: "r1", name: "Ann Lee" }] };
    const t = buildTimeline(roll([names]));
    const first = new Recorder();
    drawFrame(asCtx(first), t, 0);
    for (const o of first.text()) expect(o.args[2] as number).toBeGreaterThan(1080);
    const past = new Recorder();
    drawFrame(asCtx(past), t, timelineFrameCount(t) + 50);
    expect(past.text()).toEqual([]);
    expect(past.ops.filter((o) => o.op === "fillRect")).toHaveLength(1);
    const mid = new Recorder();
    drawFrame(asCtx(mid), t, Math.round(1080 / 4));
    expect(mid.text().length).toBeGreaterThan(0);
  });

  test("lines wholly outside the frame are skipped, counting the shadow's reach", () => {
    const r = new Recorder();
    const shadowed = style({ shadowColor: "#000", shadowDistance: 40, shadowAngle: 90, shadowBlur: 30 });
    const lines = [
      line({ y: -60 - 50 - 1, text: "above" }),
      line({ y: -60 - 50 - 40 - 60 + 1, text: "shadow reaches in", ts: shadowed }),
      line({ y: 200, text: "inside" }),
      line({ y: 500 + 50 + 1, text: "below" }),
    ];
    drawLayout(asCtx(r), layoutOf(lines), docOf(), 0);
    expect(r.text().map((o) => o.args[0])).toEqual(["shadow reaches in", "inside"]);
  });

  test("with a focus, other blocks are drawn at 0.16 of the opacity", () => {
    const r = new Recorder();
    r.globalAlpha = 0.5;
    drawLayout(asCtx(r), layoutOf([line({ blockId: "a" }), line({ blockId: "b" })]), docOf(), 0, undefined, "a");
    expect(r.text().map((o) => o.alpha)).toEqual([0.5, 0.5 * 0.16]);
    expect(r.globalAlpha).toBe(0.5);
  });

  test("slides: without a window only the first shows; with one, its opacity at the time", () => {
    const bmp = { width: 100, height: 50 } as unknown as Bitmap;
    const pics = new Map([["p", bmp]]);
    const img = (index: number, show?: LayoutImage["show"]): LayoutImage => ({
      src: "p",
      x: 0,
      y: 0,
      width: 100,
      height: 50,
      blockId: "a",
      slide: { index, count: 2 },
      ...(show ? { show } : {}),
    });
    const a = new Recorder();
    drawLayout(asCtx(a), layoutOf([], [img(0), img(1)]), docOf(), 0, pics, undefined, 1);
    expect(a.ops.filter((o) => o.op === "drawImage").map((o) => o.alpha)).toEqual([1]);

    const b = new Recorder();
    const w0 = { from: 0, to: 2, in: 0, out: 0 };
    const w1 = { from: 1.5, to: 4, in: 1, out: 0 };
    drawLayout(asCtx(b), layoutOf([], [img(0, w0), img(1, w1)]), docOf(), 0, pics, "b", 2);
    // Slide 0 ended; slide 1 halfway into its fade-in, dimmed by the focus on another block.
    const drawn = b.ops.filter((o) => o.op === "drawImage");
    expect(drawn).toHaveLength(1);
    expect(drawn[0].alpha).toBeCloseTo(0.5 * 0.16, 12);
  });

  test("pictures without a bitmap or outside the frame are skipped", () => {
    const bmp = { width: 10, height: 10 } as unknown as Bitmap;
    const r = new Recorder();
    const at = (y: number, src = "p"): LayoutImage => ({ src, x: 0, y, width: 10, height: 10 });
    drawLayout(asCtx(r), layoutOf([], [at(-11), at(5), at(501), at(5, "missing")]), docOf(), 0, new Map([["p", bmp]]));
    expect(r.ops.filter((o) => o.op === "drawImage")).toHaveLength(1);
  });
});

describe("offsets and pictures", () => {
  test("card offsets centre the content or sit its bottom at 0.9 of the frame; scroll offsets move by the step", () => {
    const t = buildTimeline(roll([{ ...newBlock("card"), card: {} }, newBlock("names")]));
    const c = t.segments[0];
    if (c.kind !== "card") throw new Error("card expected");
    expect(scrollOffset(c, 0, 1080)).toBe((c.contentHeight - 1080) / 2);
    const anchored = { ...c, doc: { ...c.doc, layout: { ...c.doc.layout, cardAnchor: "bottom" as const } } };
    expect(scrollOffset(anchored, 0, 1080)).toBeCloseTo(c.contentBottom - 972, 9);
    const s = t.segments[1];
    expect(scrollOffset(s, 10 / 24, 1080)).toBe(40);
    expect(scrollOffset(s, 10.5 / 24, 1080)).toBe(42);
  });

  test("a 1000 x 500 picture drawn at 240 x 120 is halved twice first", () => {
    expect(halvingPlan(1000, 500, 240, 120)).toEqual([
      [500, 250],
      [250, 125],
      [240, 120],
    ]);
    expect(halvingPlan(101, 51, 50, 25)).toEqual([
      [51, 26],
      [50, 25],
    ]);
    expect(halvingPlan(100, 100, 300, 300)).toEqual([[300, 300]]);
  });
});
