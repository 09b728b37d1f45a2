// The same id list object while the ids stay the same, so that drag contexts
// over a list do not redraw every item when one item's text changes.
import { useRef } from "react";

export function useStableIds(ids: readonly string[]): string[] {
  const ref = useRef<string[]>([]);
  const prev = ref.current;
  if (prev.length !== ids.length || ids.some((id, i) => id !== prev[i])) ref.current = [...ids];
  return ref.current;
}
