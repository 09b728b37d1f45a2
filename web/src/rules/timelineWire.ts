// A timeline sent back from the layout worker after every settled roll: only
// what the page does not hold yet travels. The worker's layout hands back the
// very same arrays of lines and layout items for the blocks that did not
// change, so those go by number and the page keeps its own copies; a block's
// lines that only moved down or up (a block above it grew) go as the number of
// the lines they were and their new tops. So a keystroke copies one block's
// lines, not the roll's, and the page keeps one copy of each line. A segment
// alike in everything to the one at its place before goes as that place, and
// the page keeps its own segment object, so what the page works out per
// segment is worked out again only for the segments that changed.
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

type WireSegment =
  | (Omit<TimelineSegment, "layout" | "doc"> & {
      layout: Omit<LayoutResult, "lines"> & { lines: WireList<LayoutLine> };
      doc: Omit<LayoutDoc, "blocks"> & { blocks: WireList<LayoutItem> };
    })
  | { same: number };

// The timeline's lists by block, sent only when they changed.
const keptMembers = ["stops", "blockTimes"] as const;
type KeptMember = (typeof keptMembers)[number];

export interface WireTimeline extends Omit<Timeline, "segments" | KeptMember>, Partial<Pick<Timeline, KeptMember>> {
  segments: WireSegment[];
  /** Members left out as alike to the timeline's before. */
  kept: KeptMember[];
}

export interface TimelineSender {
  encode(timeline: Timeline): WireTimeline;
  /** The page starts again from nothing (the worker failed or was replaced). */
  reset(): void;
}

type Held<T> = Map<readonly T[], number>;

const listPieces = <T extends object>(list: readonly T[]) => piecesOf(list) ?? [list];

// Plain data (numbers, texts, arrays, records) alike member by member, but for the member `except`.
function sameData(a: unknown, b: unknown, except?: string): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ra = a as Record<string, unknown>;
  const rb = b as Record<string, unknown>;
  let count = 0;
  for (const k in ra) {
    count++;
    if (k !== except && !(k in rb && sameData(ra[k], rb[k]))) return false;
  }
  return count === Object.keys(rb).length;
}

const samePieces = <T extends object>(a: readonly T[], b: readonly T[]) => {
  if (a === b) return true;
  const pa = piecesOf(a);
  const pb = piecesOf(b);
  return !!pa && !!pb && pa.length === pb.length && pa.every((p, i) => p === pb[i] || sameData(p, pb[i]));
};

// A segment laid out again alike in every member, its lines and items made of the very same arrays.
function sameSegment(s: TimelineSegment, before: TimelineSegment): boolean {
  if (!samePieces(s.layout.lines, before.layout.lines) || !samePieces(s.doc.blocks, before.doc.blocks)) return false;
  for (const k in s) {
    const key = k as keyof TimelineSegment;
    if (key === "layout" || key === "doc") continue;
    if (!(k in before) || !sameData(s[key], before[key])) return false;
  }
  return (
    Object.keys(s).length === Object.keys(before).length &&
    sameData(s.layout, before.layout, "lines") &&
    sameData(s.doc, before.doc, "blocks")
  );
}

// The arrays of a list the other end already holds, numbered as `encodeList` numbers them.
function noteHeld<T extends object>(pieces: readonly (readonly T[])[], next: Map<readonly T[], number>): void {
  for (const piece of pieces) if (!next.has(piece)) next.set(piece, next.size);
}

function encodeList<T extends object>(
  list: readonly T[],
  held: Held<T>,
  next: Held<T>,
  moved?: (piece: readonly T[]) => readonly T[] | undefined,
): WireList<T> {
  const parts = listPieces(list).map((piece): WirePart<T> => {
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
  let before: Timeline | null = null;
  return {
    encode(timeline) {
      const nextLines: Held<LayoutLine> = new Map();
      const nextItems: Held<LayoutItem> = new Map();
      const segments = timeline.segments.map((s, i): WireSegment => {
        const was = before?.segments[i];
        if (was && sameSegment(s, was)) {
          noteHeld(listPieces(s.layout.lines), nextLines);
          noteHeld(listPieces(s.doc.blocks), nextItems);
          return { same: i };
        }
        return {
          ...s,
          layout: { ...s.layout, lines: encodeList(s.layout.lines, lines, nextLines, movedFrom) },
          doc: { ...s.doc, blocks: encodeList(s.doc.blocks, items, nextItems) },
        } as WireSegment;
      });
      const wire: WireTimeline = { ...timeline, segments, kept: [] };
      for (const key of keptMembers)
        if (before && sameData(timeline[key], before[key])) {
          // Left in its place, so the page's timeline has its members in the worker's order.
          wire[key] = undefined;
          wire.kept.push(key);
        }
      lines = nextLines;
      items = nextItems;
      before = timeline;
      return wire;
    },
    reset() {
      lines = new Map();
      items = new Map();
      before = null;
    },
  };
}

export interface TimelineReceiver {
  decode(wire: WireTimeline): Timeline;
  reset(): void;
}

// The arrays each list the page took in was made of, in order, to number them again for a segment sent as its place.
const decodedPieces = new WeakMap<readonly object[], readonly (readonly object[])[]>();

interface Numbered<T> {
  list: (readonly T[])[];
  has: Set<readonly T[]>;
}

const numbered = <T>(): Numbered<T> => ({ list: [], has: new Set() });

function number<T>(next: Numbered<T>, piece: readonly T[]): void {
  next.list.push(piece);
  next.has.add(piece);
}

function decodeList<T extends object>(w: WireList<T>, held: readonly (readonly T[])[], next: Numbered<T>): T[] {
  const out: T[] = [];
  const pieces: (readonly T[])[] = [];
  for (const part of w.parts) {
    let piece: readonly T[];
    if ("again" in part) piece = next.list[part.again];
    else {
      if ("fresh" in part) piece = part.fresh;
      else {
        const n = "held" in part ? part.held : part.moved;
        const had = held[n];
        if (had === undefined) throw new Error(`timeline wire: part ${n} was never sent`);
        piece = "held" in part ? had : had.map((line, i) => ({ ...line, y: part.tops[i] }) as T);
      }
      number(next, piece);
    }
    if (piece === undefined) throw new Error("timeline wire: a part given again was not given before");
    pieces.push(piece);
    for (const entry of piece) out.push(entry);
  }
  decodedPieces.set(out, pieces);
  return out;
}

function numberHeld<T extends object>(list: readonly T[], next: Numbered<T>): void {
  for (const piece of (decodedPieces.get(list) ?? [list]) as readonly (readonly T[])[])
    if (!next.has.has(piece)) number(next, piece);
}

export function timelineReceiver(): TimelineReceiver {
  let lines: (readonly LayoutLine[])[] = [];
  let items: (readonly LayoutItem[])[] = [];
  let before: Timeline | null = null;
  return {
    decode(wire) {
      const nextLines = numbered<LayoutLine>();
      const nextItems = numbered<LayoutItem>();
      const segments = wire.segments.map((s): TimelineSegment => {
        if ("same" in s) {
          const had = before?.segments[s.same];
          if (!had) throw new Error(`timeline wire: segment ${s.same} was never sent`);
          numberHeld(had.layout.lines, nextLines);
          numberHeld(had.doc.blocks, nextItems);
          return had;
        }
        return {
          ...s,
          layout: { ...s.layout, lines: decodeList(s.layout.lines, lines, nextLines) },
          doc: { ...s.doc, blocks: decodeList(s.doc.blocks, items, nextItems) },
        } as TimelineSegment;
      });
      // Kept only once the whole timeline is read: a bad message leaves the page as it was.
      const { kept, ...rest } = wire;
      const timeline = { ...rest, segments } as Timeline;
      for (const key of kept) {
        if (!before) throw new Error(`timeline wire: ${key} was never sent`);
        (timeline as unknown as Record<KeptMember, unknown>)[key] = before[key];
      }
      lines = nextLines.list;
      items = nextItems.list;
      before = timeline;
      return timeline;
    },
    reset() {
      lines = [];
      items = [];
      before = null;
    },
  };
}
