// Long lists drawn only where they are in view, in two ways. Rows whose
// heights are known before they are drawn (the intake screens' lists) are put
// in slots at their places, and only the slice that meets the scrolling box is
// drawn. Rows whose heights are only known once drawn (an outline section's
// credits, the findings) go in chunks, of which those near the view are
// mounted and the others keep their last measured height.
import {
  createContext,
  memo,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
  type RefObject,
} from "react";

/** Lists of this many rows or more draw only the rows in view. */
export const windowedFrom = 300;

/** The rows in view of a list that starts `listTop` into a view of `height` scrolled to `top`. */
export function itemsInView(
  offsets: readonly number[],
  top: number,
  height: number,
  listTop: number,
  overscan = 8,
): [number, number] {
  const from = top - listTop;
  let lo = 0;
  let hi = offsets.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (offsets[mid] <= from) lo = mid;
    else hi = mid - 1;
  }
  let end = lo;
  while (end < offsets.length - 1 && offsets[end] < from + height) end++;
  return [Math.max(0, lo - overscan), Math.min(offsets.length - 1, end + overscan)];
}

/** The nearest box around `el` that scrolls. */
function scrollerOf(el: Element): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const y = getComputedStyle(p).overflowY;
    if (y === "auto" || y === "scroll") return p;
  }
  return null;
}

/**
 * The first and last row in view of a list whose rows start at `offsets` (with
 * one more for its end), and the box to put them in. The view is measured when
 * it scrolls or the list's length changes, not on every change of a row.
 */
export function useRowsInView(
  offsets: readonly number[],
  on: boolean,
): { box: RefObject<HTMLDivElement | null>; range: [number, number] } {
  const box = useRef<HTMLDivElement>(null);
  const [range, setRange] = useState<[number, number]>([0, 40]);
  const latest = useRef(offsets);
  latest.current = offsets;
  const measure = useRef(() => {});
  useEffect(() => {
    const list = box.current;
    const view = on && list ? scrollerOf(list) : null;
    if (!list || !view) return;
    const run = () => {
      const listTop = list.getBoundingClientRect().top - view.getBoundingClientRect().top + view.scrollTop;
      const [a, b] = itemsInView(latest.current, view.scrollTop, view.clientHeight || 800, listTop);
      setRange((r) => (r[0] === a && r[1] === b ? r : [a, b]));
    };
    measure.current = run;
    run();
    view.addEventListener("scroll", run, { passive: true });
    window.addEventListener("resize", run);
    return () => {
      measure.current = () => {};
      view.removeEventListener("scroll", run);
      window.removeEventListener("resize", run);
    };
  }, [on]);
  const extent = `${offsets.length}:${offsets[offsets.length - 1] ?? 0}`;
  useEffect(() => measure.current(), [extent]);
  return { box, range };
}

/** The drawn slice of a windowed list, each row in a slot at its top. */
export function Slots<T>({
  items,
  offsets,
  range,
  keyOf,
  render,
}: {
  items: readonly T[];
  offsets: readonly number[];
  range: [number, number];
  keyOf: (item: T) => string;
  render: (item: T) => ReactNode;
}) {
  const [start, end] = range;
  return (
    <>
      {items.slice(start, Math.min(end, items.length - 1) + 1).map((item, k) => (
        <div key={keyOf(item)} className="intake-slot" style={{ top: offsets[start + k] }}>
          {render(item)}
        </div>
      ))}
    </>
  );
}

/** A list of rows of one height; a long one draws only the rows in view. */
export function WindowedList<T>({
  items,
  rowHeight,
  keyOf,
  render,
  className,
  role,
}: {
  items: readonly T[];
  rowHeight: number;
  keyOf: (item: T) => string;
  render: (item: T) => ReactNode;
  className?: string;
  role?: string;
}) {
  const on = items.length >= windowedFrom;
  const offsets = useMemo(
    () => (on ? Array.from({ length: items.length + 1 }, (_, i) => i * rowHeight) : []),
    [on, items.length, rowHeight],
  );
  const { box, range } = useRowsInView(offsets, on);
  if (!on) return <>{items.map(render)}</>;
  return (
    <div
      ref={box}
      className={`intake-long${className ? ` ${className}` : ""}`}
      role={role}
      style={{ height: items.length * rowHeight }}
    >
      <Slots items={items} offsets={offsets} range={range} keyOf={keyOf} render={render} />
    </div>
  );
}

// ---------------------------------------------------------------- chunks measured once drawn
//
// A chunk stays mounted while it holds the focus, while the list is held (a
// drag is on) and while it holds the item last asked to be shown
// (`revealItem`), so that a search hit or a finding far down can be scrolled
// to and focused.

/** How far past the view, in pixels, chunks are mounted ahead of the scrolling. */
export const overscanPx = 800;

/** The items cut into runs of `size`, the last one shorter. */
export function chunksOf<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/** The height a chunk not drawn keeps: as measured last, else its items at the estimate. */
export function placeholderHeight(measured: number | undefined, count: number, estimate: number): number {
  return measured ?? Math.round(count * estimate);
}

/** Whether a box lies within the overscan of the view it scrolls in. */
export function isNear(box: { top: number; bottom: number }, view: { top: number; bottom: number }): boolean {
  return box.bottom >= view.top - overscanPx && box.top <= view.bottom + overscanPx;
}

// ---------------------------------------------------------------- the item asked for

let revealed: string | null = null;
const revealListeners = new Set<() => void>();

/** Mounts the chunk that holds the item with this key (a row id, say) until another item is asked for. */
export function revealItem(key: string): void {
  if (revealed === key) return;
  revealed = key;
  for (const l of [...revealListeners]) l();
}

const subscribeReveal = (l: () => void) => {
  revealListeners.add(l);
  return () => revealListeners.delete(l);
};
const currentReveal = () => revealed;

// ---------------------------------------------------------------- measuring and seeing

// Heights of chunks once drawn, by the key of their first item, kept across
// remounts so that a list opened again keeps the scroll height it had.
const measured = new Map<string, number>();

type Watch = (el: Element, onSeen: (near: boolean) => void) => () => void;

const WatchContext = createContext<Watch | null>(null);

/** One observer per list, made when its first chunk asks, against the box the list scrolls in. */
function listWatcher(): { watch: Watch; stop: () => void } {
  let io: IntersectionObserver | null = null;
  let root: Element | null = null;
  const calls = new Map<Element, (near: boolean) => void>();
  const watch: Watch = (el, onSeen) => {
    if (typeof IntersectionObserver === "undefined") {
      // Without an observer everything is drawn.
      onSeen(true);
      return () => {};
    }
    if (!io) {
      root = scrollerOf(el);
      io = new IntersectionObserver(
        (entries) => {
          for (const e of entries) calls.get(e.target)?.(e.isIntersecting);
        },
        { root, rootMargin: `${overscanPx}px 0px` },
      );
    }
    // Seen at once, before the first paint, so that an opened list shows its first items straight away.
    const view = root ? root.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
    onSeen(isNear(el.getBoundingClientRect(), view));
    calls.set(el, onSeen);
    io.observe(el);
    return () => {
      calls.delete(el);
      io?.unobserve(el);
    };
  };
  return { watch, stop: () => io?.disconnect() };
}

// ---------------------------------------------------------------- the list

export interface ChunkedListProps<T> {
  items: readonly T[];
  keyOf: (item: T) => string;
  /** Items in one chunk. */
  size: number;
  /** Height in pixels of one item never drawn yet, its share of the gaps included. */
  estimate: number;
  /** Draws one item; the same function while the items are drawn the same way. */
  renderItem: (item: T) => ReactNode;
  /** Class of each chunk's box (drawn or not). */
  chunkClass?: string;
  /** The element of each chunk: a list's items go in a list of their own per chunk. */
  chunkTag?: "div" | "ul";
  /** While true no drawn chunk is let go (a drag holds the list). */
  hold?: boolean;
  /** Called after a chunk was drawn, for marks set on its elements from outside. */
  onDrawn?: () => void;
}

export function ChunkedList<T>({
  items,
  keyOf,
  size,
  estimate,
  renderItem,
  chunkClass = "chunk",
  chunkTag = "div",
  hold = false,
  onDrawn,
}: ChunkedListProps<T>) {
  const [watcher] = useState(listWatcher);
  useEffect(() => watcher.stop, [watcher]);
  return (
    <WatchContext.Provider value={watcher.watch}>
      {chunksOf(items, size).map((c) => (
        <Chunk
          key={keyOf(c[0])}
          items={c}
          keyOf={keyOf}
          estimate={estimate}
          renderItem={renderItem}
          className={chunkClass}
          tag={chunkTag}
          hold={hold}
          onDrawn={onDrawn}
        />
      ))}
    </WatchContext.Provider>
  );
}

interface ChunkProps<T> {
  items: readonly T[];
  keyOf: (item: T) => string;
  estimate: number;
  renderItem: (item: T) => ReactNode;
  className: string;
  tag: "div" | "ul";
  hold: boolean;
  onDrawn?: () => void;
}

/** A chunk draws again only when one of its own items, or how they are drawn, changes. */
function sameChunk(a: ChunkProps<unknown>, b: ChunkProps<unknown>): boolean {
  return (
    a.renderItem === b.renderItem &&
    a.keyOf === b.keyOf &&
    a.hold === b.hold &&
    a.estimate === b.estimate &&
    a.className === b.className &&
    a.tag === b.tag &&
    a.onDrawn === b.onDrawn &&
    a.items.length === b.items.length &&
    a.items.every((x, i) => x === b.items[i])
  );
}

function ChunkView<T>({ items, keyOf, estimate, renderItem, className, tag: Tag, hold, onDrawn }: ChunkProps<T>) {
  const ref = useRef<HTMLElement>(null);
  const watch = useContext(WatchContext);
  const [near, setNear] = useState(false);
  const [focused, setFocused] = useState(false);
  const [heldOpen, setHeldOpen] = useState(false);
  const asked = useSyncExternalStore(subscribeReveal, currentReveal, currentReveal);
  const first = keyOf(items[0]);
  const holdsAsked = asked !== null && items.some((x) => keyOf(x) === asked);
  const drawn = near || focused || holdsAsked || (hold && heldOpen);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || !watch) return;
    return watch(el, setNear);
  }, [watch]);
  // A chunk drawn when a drag begins stays until it ends, so the dragged row is never let go.
  useEffect(() => setHeldOpen(hold && (drawn || heldOpen)), [hold, drawn, heldOpen]);
  useEffect(() => {
    if (!drawn) return;
    onDrawn?.();
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const ro = new ResizeObserver(() => {
      if (el.offsetHeight > 0) measured.set(first, el.offsetHeight);
    });
    ro.observe(el);
    return () => ro.disconnect();
  }, [drawn, first, onDrawn]);

  if (!drawn) {
    const height = placeholderHeight(measured.get(first), items.length, estimate);
    return <Tag ref={ref as never} className={className} style={{ height }} />;
  }
  return (
    <Tag
      ref={ref as never}
      className={className}
      onFocus={() => setFocused(true)}
      onBlur={() => {
        // Asked once the focus has landed: a window that loses the focus keeps its field focused.
        requestAnimationFrame(() => setFocused(!!ref.current?.contains(document.activeElement)));
      }}
    >
      {items.map(renderItem)}
    </Tag>
  );
}

const Chunk = memo(ChunkView, sameChunk) as typeof ChunkView;
