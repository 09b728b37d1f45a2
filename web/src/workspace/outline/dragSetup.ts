// What the outline's drag lists share so that typing redraws only the row it
// changes: sensor options made once (a new options object on every render
// hands every draggable new listeners and redraws the whole list), the same id
// list object while the ids stay the same. (The list inside a drag context
// reads its items from a view store, so that the context itself is not redrawn.)
import { useRef } from "react";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";

export const pointerOptions = { activationConstraint: { distance: 5 } };
export const keyboardOptions = { coordinateGetter: sortableKeyboardCoordinates };

export function useStableIds(ids: readonly string[]): string[] {
  const ref = useRef<string[]>([]);
  const prev = ref.current;
  if (prev.length !== ids.length || ids.some((id, i) => id !== prev[i])) ref.current = [...ids];
  return ref.current;
}
