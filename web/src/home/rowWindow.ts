// Which rows of a long list are drawn: those in view and a few either side,
// so that a thousand productions cost no more than a screenful.
export const rowHeight = 58;
export const rowPitch = 64;
export const rowOverscan = 6;

/** Rows [start, end) of a list that begins `listTop` pixels into a view scrolled to `scrollTop`. */
export function rowWindow(
  scrollTop: number,
  viewHeight: number,
  listTop: number,
  count: number,
  pitch = rowPitch,
  overscan = rowOverscan,
): { start: number; end: number } {
  const top = scrollTop - listTop;
  const first = Math.floor(Math.max(0, top) / pitch);
  const last = Math.ceil(Math.max(0, top + viewHeight) / pitch);
  return { start: Math.max(0, Math.min(count, first - overscan)), end: Math.min(count, last + overscan) };
}
