// Long lists of the intake screens drawn only where they are in view: the
// slice of rows that meets the scrolling body around them, and the slots that
// hold the drawn rows in their places.
import { useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from "react";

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

function scrollerOf(el: HTMLElement): HTMLElement | null {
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
