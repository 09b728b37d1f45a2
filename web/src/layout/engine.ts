// The layout engine: a layout document in, every line, picture and empty logo cell
// with its box out, plus the page break candidates, block tops and split geometry.
// A pure function of the document and the measurer it is given.

import { trackingPixels } from "../model";
import { fontString, sharedMeasurer } from "./measure";
import type { LayoutDoc, LayoutItem, LayoutResult, TextMeasurer } from "./types";
import { addLine, box, emitCentred, newSide, propose, type Engine } from "./engineState";
import {
  layoutAcross,
  layoutColumnGrid,
  layoutInline,
  layoutPair,
  layoutRuns,
  layoutSingleCard,
  pairColumns,
} from "./engineText";
import { layoutLogoGrid, layoutSlideshow } from "./engineLogos";
import { closeSide, fitSide, finishSplit } from "./engineSplits";

// ---------------------------------------------------------------- walk

function walkItem(st: Engine, item: LayoutItem): void {
  if (item.type !== "spacer" && item.type !== "pictures" && item.type !== "split" && item.blockId !== undefined) {
    if (st.tops[item.blockId] === undefined) st.tops[item.blockId] = st.y;
    const side = st.split?.current;
    if (side) {
      if (!side.blockIds.includes(item.blockId)) side.blockIds.push(item.blockId);
      if (item.lane) side.band = item.lane;
    }
  }
  switch (item.type) {
    case "spacer":
      st.y += item.height;
      st.D = 0;
      return;
    case "pictures": {
      const top = st.tops[item.blockId] ?? st.y;
      for (const p of item.items) {
        st.images.push({
          src: p.src,
          x: p.cx - p.w / 2,
          y: top + p.dy - p.h / 2,
          width: p.w,
          height: p.h,
          blockId: item.blockId,
          pictureId: p.id,
          radius: p.radius,
        });
      }
      return;
    }
    case "split":
      walkSplit(st, item);
      return;
    case "section-header": {
      const { c } = box(st, item.lane);
      const lh = st.m.lineHeightOf(item.ts);
      addLine(st, item, item.text, item.ts, "center", c, lh, item.ref);
      st.y += lh + st.doc.layout.headingGap;
      st.D = 0;
      st.afterHeading = true;
      return;
    }
    case "single-card":
      layoutSingleCard(st, item);
      break;
    case "full-width": {
      const { c } = box(st, item.lane);
      item.lines.forEach((text, i) => emitCentred(st, item, text, item.ts, c, item.refs[i]));
      break;
    }
    case "grid":
      if (item.across) layoutAcross(st, item);
      else layoutColumnGrid(st, item);
      break;
    case "inline":
      layoutInline(st, item);
      break;
    case "runs":
      layoutRuns(st, item);
      break;
    case "gutter-pair":
      layoutPair(st, item);
      break;
    case "logo-grid":
      if (item.picture && item.items.length > 1) layoutSlideshow(st, item);
      else layoutLogoGrid(st, item);
      break;
  }
  let D = item.gapAfter ?? st.doc.layout.blockGap;
  if (item.type === "runs" && item.apart && item.gapAfter === undefined) {
    const ts = item.head?.ts ?? item.items[0]?.ts;
    if (ts) D += st.m.lineHeightOf(ts) / 2;
  }
  st.D = D;
  st.y += D;
}

function walkSplit(st: Engine, item: LayoutItem & { type: "split" }): void {
  if (item.phase === "start") {
    if (st.split) finishSplit(st, st.split);
    propose(st);
    st.D = 0;
    const side = newSide(st);
    st.split = { id: item.id, gap: item.gap, top: st.y, left: side, current: side };
    return;
  }
  const sp = st.split;
  if (!sp) return;
  if (item.phase === "lane") {
    if (sp.right) return;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    st.y = sp.top;
    st.D = 0;
    sp.right = newSide(st);
    sp.current = sp.right;
    return;
  }
  closeSide(st, sp.current);
  fitSide(st, sp.current, sp.top);
  if (!sp.right) {
    st.y = sp.top;
    sp.right = newSide(st);
  }
  st.split = undefined;
  finishSplit(st, sp);
  st.D = 0;
}

// A baseline is placed for every line, and the ascent depends on the font alone:
// measure it once per font within one layout. Nothing outlives the call, so a
// face that arrives later is picked up by the next layout.
function ascentPerFont(m: TextMeasurer): TextMeasurer {
  const ascents = new Map<string, number>();
  const out: TextMeasurer = Object.create(m);
  out.styleAscent = (style) => {
    const key = `${fontString(style)}|${trackingPixels(style)}`;
    let a = ascents.get(key);
    if (a === undefined) {
      a = m.styleAscent(style);
      ascents.set(key, a);
    }
    return a;
  };
  return out;
}

export function layoutDoc(doc: LayoutDoc, measurer: TextMeasurer = sharedMeasurer): LayoutResult {
  const m = ascentPerFont(measurer);
  const W = doc.config.width;
  const st: Engine = {
    doc,
    m,
    W,
    y: 0,
    D: 0,
    afterHeading: false,
    lines: [],
    images: [],
    slots: [],
    breaks: [],
    tops: {},
    splits: [],
    pairs: pairColumns(doc, m, W),
  };
  for (const item of doc.blocks) walkItem(st, item);
  if (st.split) {
    const sp = st.split;
    st.split = undefined;
    closeSide(st, sp.current);
    fitSide(st, sp.current, sp.top);
    finishSplit(st, sp);
  }
  return {
    lines: st.lines,
    images: st.images,
    slots: st.slots,
    totalHeight: st.y,
    width: W,
    breaks: st.breaks,
    tops: st.tops,
    splits: st.splits,
  };
}
