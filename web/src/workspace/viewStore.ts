// A value a few components read through useSyncExternalStore, set from outside
// React's render: a change redraws only its readers, not the component that
// holds the store (the outline's lists, the top bar's save status).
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
