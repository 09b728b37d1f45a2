// Events from the native host. The host evaluates
// `window.__orvaneDispatch(name, payload)` in the page; listeners register here.

type Handler = (payload: unknown) => void;

const handlers = new Map<string, Set<Handler>>();

function dispatch(name: string, payload: unknown): void {
  for (const h of [...(handlers.get(name) ?? [])]) {
    try {
      h(payload);
    } catch (e) {
      console.error(e);
    }
  }
}

declare global {
  interface Window {
    __orvaneDispatch?: (name: string, payload: unknown) => void;
  }
}

if (typeof window !== "undefined") window.__orvaneDispatch = dispatch;

export function listen(name: string, handler: Handler): () => void {
  let set = handlers.get(name);
  if (!set) handlers.set(name, (set = new Set()));
  set.add(handler);
  return () => {
    set.delete(handler);
  };
}

export const dispatchForTest = dispatch;
