// A timeline sent back from the layout worker after every settled roll: only
// what the page does not hold yet travels. The worker's layout hands back the
// very same arrays of lines and layout items for the blocks that did not
// change, so those go by number and the page keeps its own copies; a block's
// lines that only moved down or up (a block above it grew) go as the number of
// the lines they were and their new tops. So a keystroke copies one block's
// lines, not the roll's, and the page keeps one copy of each line.
import { movedFrom, piecesOf } from "../layout/reuse";
import type { Timeline, TimelineSegment } from "../layout/timeline";
import type { LayoutDoc, LayoutItem, LayoutLine, LayoutResult } from "../layout/types";

/**
 * One array of a list: held by the page (its number among the arrays of the
 * message before, in order), held but moved to new tops, new, or an array
 * already given earlier in this message (its number in this one).
 */
type WirePart<T> = { held: number } | { moved: number; tops: number[] } | { fresh: T[] } | { again: number };

interface WireList<T> {
  parts: WirePart<T>[];
}

type WireSegment = Omit<TimelineSegment, "layout" | "doc"> & {
  layout: Omit<LayoutResult, "lines"> & { lines: WireList<LayoutLine> };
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

type Held<T> = Map<readonly T[], number>;

function encodeList<T extends object>(
  list: readonly T[],
  held: Held<T>,
  next: Held<T>,
  moved?: (piece: readonly T[]) => readonly T[] | undefined,
): WireList<T> {
  const parts = (piecesOf(list) ?? [list]).map((piece): WirePart<T> => {
    const again = next.get(piece);
    if (again !== undefined) return { again };
    next.set(piece, next.size);
    const n = held.get(piece);
    if (n !== undefined) return { held: n };
    const from = moved?.(piece);
    const was = from && held.get(from);
    if (was !== undefined) return { moved: was, tops: piece.map((line) => (line as LayoutLine).y) };
    return { fresh: [...piece] };
  });
  return { parts };
}

export function timelineSender(): TimelineSender {
  let lines: Held<LayoutLine> = new Map();
  let items: Held<LayoutItem> = new Map();
  return {
    encode(timeline) {
      const nextLines: Held<LayoutLine> = new Map();
      const nextItems: Held<LayoutItem> = new Map();
      const segments = timeline.segments.map(
        (s) =>
          ({
            ...s,
            layout: { ...s.layout, lines: encodeList(s.layout.lines, lines, nextLines, movedFrom) },
            doc: { ...s.doc, blocks: encodeList(s.doc.blocks, items, nextItems) },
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

function decodeList<T extends object>(w: WireList<T>, held: readonly (readonly T[])[], next: (readonly T[])[]): T[] {
  const out: T[] = [];
  for (const part of w.parts) {
    let piece: readonly T[];
    if ("again" in part) piece = next[part.again];
    else {
      if ("fresh" in part) piece = part.fresh;
      else {
        const n = "held" in part ? part.held : part.moved;
        const had = held[n];
        if (had === undefined) throw new Error(`timeline wire: part ${n} was never sent`);
        piece = "held" in part ? had : had.map((line, i) => ({ ...line, y: part.tops[i] }) as T);
      }
      next.push(piece);
    }
    if (piece === undefined) throw new Error("timeline wire: a part given again was not given before");
    for (const entry of piece) out.push(entry);
  }
  return out;
}

export function timelineReceiver(): TimelineReceiver {
  let lines: (readonly LayoutLine[])[] = [];
  let items: (readonly LayoutItem[])[] = [];
  return {
    decode(wire) {
      const nextLines: (readonly LayoutLine[])[] = [];
      const nextItems: (readonly LayoutItem[])[] = [];
      const segments = wire.segments.map(
        (s) =>
          ({
            ...s,
            layout: { ...s.layout, lines: decodeList(s.layout.lines, lines, nextLines) },
            doc: { ...s.doc, blocks: decodeList(s.doc.blocks, items, nextItems) },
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
