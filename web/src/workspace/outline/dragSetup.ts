// What the outline's drag lists share so that typing redraws only the row it
// changes: sensor options made once (a new options object on every render
// hands every draggable new listeners and redraws the whole list), the same id
// list object while the ids stay the same, and a store the list inside a drag
// context reads its items from, so that the context itself is not redrawn.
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

export interface ViewStore<T> {
  get(): T;
  set(next: T): void;
  subscribe(listener: () => void): () => void;
}

export function viewStore<T>(initial: T): ViewStore<T> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(next) {
      state = next;
      for (const l of [...listeners]) l();
    },
    subscribe(l) {
      listeners.add(l);
      return () => listeners.delete(l);
    },
  };
}
