// A timeline sent back from the layout worker after every settled roll: only
// the lines and layout items the page does not hold yet travel. The worker's
// layout hands back the very same line and item objects for the blocks that
// did not change, so those go by number and the page keeps its own copies;
// a line that only moved down or up (a block above it grew) goes as its number
// and its new top. So a keystroke copies one block's lines, not the roll's.
import type { Timeline, TimelineSegment } from "../layout/timeline";
import type { LayoutDoc, LayoutItem, LayoutLine, LayoutResult } from "../layout/types";

/**
 * A list as numbers of entries the page holds (numbered in the order they were
 * first sent in the message before), or -1 for the next new entry; -2 for the
 * next new entry when the worker sent that same object earlier in this message
 * (it is not numbered again, so both sides count alike).
 */
interface WireList<T> {
  refs: Int32Array;
  fresh: T[];
}

interface WireLines extends WireList<LayoutLine> {
  /** Positions in the list whose held line moved, and where to. */
  moved: number[];
  ys: number[];
}

type WireSegment = Omit<TimelineSegment, "layout" | "doc"> & {
  layout: Omit<LayoutResult, "lines"> & { lines: WireLines };
  doc: Omit<LayoutDoc, "blocks"> & { blocks: WireList<LayoutItem> };
};

export interface WireTimeline extends Omit<Timeline, "segments"> {
  segments: WireSegment[];
}

export interface TimelineSender {
  encode(timeline: Timeline): WireTimeline;
  /** The page starts again from nothing (the worker failed or was replaced). */
  reset(): void;
}

// A held line this one equals but for its top: same text, style, anchor and part of the roll.
function sameButTop(a: LayoutLine, b: LayoutLine): boolean {
  return (
    a.text === b.text &&
    a.ts === b.ts &&
    a.align === b.align &&
    a.anchorX === b.anchorX &&
    a.lineHeight === b.lineHeight &&
    a.blockId === b.blockId &&
    a.ref === b.ref &&
    a.lane === b.lane &&
    Object.keys(a).length === Object.keys(b).length
  );
}

/** Held lines by what they show, for finding the one a new line moved from. */
function movedIndex(held: ReadonlyMap<LayoutLine, number>): Map<unknown, LayoutLine[]> {
  const index = new Map<unknown, LayoutLine[]>();
  for (const line of held.keys()) {
    const key = line.ref ?? line.ts;
    const list = index.get(key);
    if (list) list.push(line);
    else index.set(key, [line]);
  }
  return index;
}

export function timelineSender(): TimelineSender {
  let lines = new Map<LayoutLine, number>();
  let items = new Map<LayoutItem, number>();
  return {
    encode(timeline) {
      const nextLines = new Map<LayoutLine, number>();
      const nextItems = new Map<LayoutItem, number>();
      let index: Map<unknown, LayoutLine[]> | null = null;
      const moveOf = (line: LayoutLine): LayoutLine | undefined => {
        index ??= movedIndex(lines);
        return index.get(line.ref ?? line.ts)?.find((h) => sameButTop(h, line));
      };
      const encodeLines = (list: readonly LayoutLine[]): WireLines => {
        const refs = new Int32Array(list.length);
        const fresh: LayoutLine[] = [];
        const moved: number[] = [];
        const ys: number[] = [];
        list.forEach((line, i) => {
          if (nextLines.has(line)) {
            refs[i] = -2;
            fresh.push(line);
            return;
          }
          nextLines.set(line, nextLines.size);
          let n = lines.get(line);
          if (n === undefined) {
            const from = moveOf(line);
            if (from) {
              n = lines.get(from)!;
              moved.push(i);
              ys.push(line.y);
            }
          }
          if (n === undefined) {
            refs[i] = -1;
            fresh.push(line);
          } else refs[i] = n;
        });
        return { refs, fresh, moved, ys };
      };
      const encodeItems = (list: readonly LayoutItem[]): WireList<LayoutItem> => {
        const refs = new Int32Array(list.length);
        const fresh: LayoutItem[] = [];
        list.forEach((item, i) => {
          if (nextItems.has(item)) {
            refs[i] = -2;
            fresh.push(item);
            return;
          }
          nextItems.set(item, nextItems.size);
          const n = items.get(item);
          if (n === undefined) {
            refs[i] = -1;
            fresh.push(item);
          } else refs[i] = n;
        });
        return { refs, fresh };
      };
      const segments = timeline.segments.map(
        (s) =>
          ({
            ...s,
            layout: { ...s.layout, lines: encodeLines(s.layout.lines) },
            doc: { ...s.doc, blocks: encodeItems(s.doc.blocks) },
          }) as WireSegment,
      );
      lines = nextLines;
      items = nextItems;
      return { ...timeline, segments };
    },
    reset() {
      lines = new Map();
      items = new Map();
    },
  };
}

export interface TimelineReceiver {
  decode(wire: WireTimeline): Timeline;
  reset(): void;
}

export function timelineReceiver(): TimelineReceiver {
  let lines: LayoutLine[] = [];
  let items: LayoutItem[] = [];
  return {
    decode(wire) {
      const nextLines: LayoutLine[] = [];
      const nextItems: LayoutItem[] = [];
      const held = <T>(list: readonly T[], n: number, what: string): T => {
        const had = list[n];
        if (had === undefined) throw new Error(`timeline wire: ${what} ${n} was never sent`);
        return had;
      };
      const decodeList = <T>(w: WireList<T>, had: readonly T[], next: T[], what: string, moves?: Map<number, number>) => {
        const out: T[] = new Array(w.refs.length);
        let f = 0;
        for (let i = 0; i < w.refs.length; i++) {
          const n = w.refs[i];
          let entry = n < 0 ? w.fresh[f++] : held(had, n, what);
          const y = moves?.get(i);
          // A line that moved is a new line of its own, numbered where the worker numbered it.
          if (y !== undefined) entry = { ...entry, y };
          out[i] = entry;
          if (n !== -2) next.push(entry);
        }
        return out;
      };
      const decodeLines = (w: WireLines) =>
        decodeList(w, lines, nextLines, "line", new Map(w.moved.map((i, k) => [i, w.ys[k]])));
      const decodeItems = (w: WireList<LayoutItem>) => decodeList(w, items, nextItems, "layout item");
      const segments = wire.segments.map(
        (s) =>
          ({
            ...s,
            layout: { ...s.layout, lines: decodeLines(s.layout.lines) },
            doc: { ...s.doc, blocks: decodeItems(s.doc.blocks) },
          }) as TimelineSegment,
      );
      lines = nextLines;
      items = nextItems;
      return { ...wire, segments };
    },
    reset() {
      lines = [];
      items = [];
    },
  };
}
