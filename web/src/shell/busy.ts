// Application-wide counters of long jobs: the busy gate (renders, review
// publishing, source-file reads; the updater and the menu wait for it) and the
// render counter (is a render running now).

type Listener = () => void;

export interface BusyGate {
  holdBusy(): () => void;
  runBusy<T>(job: () => Promise<T>): Promise<T>;
  isBusy(): boolean;
  whenIdle(): Promise<void>;
  subscribeBusy(listener: Listener): () => void;
}

function notify(listeners: ReadonlySet<Listener>): void {
  for (const l of [...listeners]) {
    try {
      l();
    } catch {
      // One failing listener must not keep the others from hearing.
    }
  }
}

export function createBusyGate(): BusyGate {
  let count = 0;
  const waiters = new Set<Listener>();
  const listeners = new Set<Listener>();

  function holdBusy(): () => void {
    count++;
    if (count === 1) notify(listeners);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      count--;
      if (count > 0) return;
      for (const w of [...waiters]) {
        waiters.delete(w);
        w();
      }
      notify(listeners);
    };
  }

  async function runBusy<T>(job: () => Promise<T>): Promise<T> {
    const release = holdBusy();
    try {
      return await job();
    } finally {
      release();
    }
  }

  return {
    holdBusy,
    runBusy,
    isBusy: () => count > 0,
    whenIdle: () => (count === 0 ? Promise.resolve() : new Promise<void>((resolve) => waiters.add(resolve))),
    subscribeBusy(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

export interface RenderCounter {
  raise(): () => void;
  isRendering(): boolean;
  subscribeRendering(listener: Listener): () => void;
}

export function createRenderCounter(): RenderCounter {
  let count = 0;
  const listeners = new Set<Listener>();
  return {
    raise() {
      count++;
      notify(listeners);
      let lowered = false;
      return () => {
        if (lowered) return;
        lowered = true;
        count--;
        notify(listeners);
      };
    },
    isRendering: () => count > 0,
    subscribeRendering(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

const gate = createBusyGate();
export const holdBusy = gate.holdBusy;
export const runBusy = gate.runBusy;
export const isBusy = gate.isBusy;
export const whenIdle = gate.whenIdle;
export const subscribeBusy = gate.subscribeBusy;

export const renderCounter = createRenderCounter();
export const isRendering = renderCounter.isRendering;
export const subscribeRendering = renderCounter.subscribeRendering;
