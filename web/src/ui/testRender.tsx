// Mounting components in a test document (jsdom) and driving them with real
// DOM events, under strict mode as the application runs them.
import { act, StrictMode, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export interface Mounted {
  container: HTMLElement;
  rerender: (node: ReactNode) => void;
  unmount: () => void;
}

export function mount(node: ReactNode): Mounted {
  const container = document.createElement("div");
  document.body.appendChild(container);
  let root: Root;
  act(() => {
    root = createRoot(container);
    root.render(<StrictMode>{node}</StrictMode>);
  });
  return {
    container,
    rerender: (next) => act(() => root.render(<StrictMode>{next}</StrictMode>)),
    unmount: () => {
      act(() => root.unmount());
      container.remove();
    },
  };
}

export function press(
  key: string,
  options: KeyboardEventInit = {},
  target: EventTarget = document.activeElement ?? document.body,
) {
  act(() => {
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...options }));
  });
}

export function click(el: Element | null) {
  if (!el) throw new Error("nothing to click");
  act(() => {
    (el as HTMLElement).click();
  });
}

export const byText = (text: string, selector = "button") =>
  [...document.querySelectorAll(selector)].find((e) => e.textContent?.trim() === text) as HTMLElement | undefined;

export async function settle() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

/** Settles turns until `probe` holds, bounded by time rather than by turns (a busy machine takes more of them). */
export async function settleUntil(probe: () => boolean, boundMs = 30_000): Promise<boolean> {
  const deadline = Date.now() + boundMs;
  while (!probe() && Date.now() < deadline) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 5));
    });
  }
  return probe();
}

/**
 * Stands in for the page's intersection observer, whose view the test moves:
 * `see` tells a watched element whether it is near the view. `restore` takes
 * the stand-in away.
 */
export function fakeIntersections() {
  const watched = new Map<Element, IntersectionObserverCallback>();
  class FakeObserver {
    constructor(private readonly call: IntersectionObserverCallback) {}
    observe(el: Element) {
      watched.set(el, this.call);
    }
    unobserve(el: Element) {
      watched.delete(el);
    }
    disconnect() {}
  }
  const g = globalThis as { IntersectionObserver?: unknown };
  const before = g.IntersectionObserver;
  g.IntersectionObserver = FakeObserver;
  return {
    see(el: Element, near: boolean) {
      act(() => watched.get(el)?.([{ target: el, isIntersecting: near } as IntersectionObserverEntry], {} as never));
    },
    restore() {
      watched.clear();
      g.IntersectionObserver = before;
    },
  };
}
