// A long list drawn in chunks, of which only those near the view of the
// scrolling box are mounted; the others keep their place with their last
// measured height (or an estimate), so the scroll bar stays honest. A chunk
// stays mounted while it holds the focus, while the list is held (a drag is on)
// and while it holds the item last asked to be shown (`revealItem`), so that a
// search hit or a finding far down can be scrolled to and focused.
import {
  createContext,
  memo,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";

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

/** The scrolling box the list lies in, for the observer's margin to apply to it. */
function scrollRootOf(el: Element): Element | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const o = getComputedStyle(p).overflowY;
    if (o === "auto" || o === "scroll") return p;
  }
  return null;
}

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
      root = scrollRootOf(el);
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
