// The main window's size for the screen shown: set and centred unless the
// window is in full screen, every failure ignored; once the user has sized the
// window on a screen, that screen keeps the user's size.

export interface LogicalSize {
  width: number;
  height: number;
}

export const homeWindowSize: LogicalSize = { width: 1200, height: 730 };
export const editorWindowSize: LogicalSize = { width: 1440, height: 900 };

export interface WindowOps {
  isFullscreen: () => Promise<boolean>;
  setSize: (width: number, height: number) => Promise<unknown>;
  center: () => Promise<unknown>;
}

export async function fitWindow(ops: WindowOps, size: LogicalSize): Promise<void> {
  try {
    if (await ops.isFullscreen()) return;
    await ops.setSize(size.width, size.height);
    await ops.center();
  } catch {
    // The user can size the window; a refusal here changes nothing else.
  }
}

// ---------------------------------------------------------------- the user's own sizes

type SizeStore = Pick<Storage, "getItem" | "setItem">;

const storeKeys = new Map<LogicalSize, string>([
  [homeWindowSize, "bw_winHome"],
  [editorWindowSize, "bw_winEditor"],
]);

const near = (a: LogicalSize, b: LogicalSize) => Math.abs(a.width - b.width) <= 2 && Math.abs(a.height - b.height) <= 2;

function readSize(store: SizeStore, key: string): LogicalSize | null {
  try {
    const v = JSON.parse(store.getItem(key) ?? "null") as Partial<LogicalSize> | null;
    const ok = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n) && n >= 200 && n <= 100000;
    return v && ok(v.width) && ok(v.height) ? { width: Math.round(v.width), height: Math.round(v.height) } : null;
  } catch {
    return null;
  }
}

/**
 * The size each screen opens at: its own default until the user sizes the window
 * on that screen, then the user's size, kept per screen (and across runs). A
 * resize to a size the application set itself is not the user's.
 */
export function screenSizeMemory(store: SizeStore) {
  let screen: LogicalSize | null = null;
  const setByUs: LogicalSize[] = [];
  return {
    /** The size to give the window for a screen's default size. */
    sizeFor(defaultSize: LogicalSize): LogicalSize {
      screen = defaultSize;
      const key = storeKeys.get(defaultSize);
      const size = (key && readSize(store, key)) || defaultSize;
      setByUs.unshift(size);
      setByUs.length = Math.min(setByUs.length, 3);
      return size;
    },
    /** A size the window took, outside full screen. */
    resized(size: LogicalSize): void {
      const key = screen && storeKeys.get(screen);
      if (!key || setByUs.some((s) => near(s, size))) return;
      store.setItem(key, JSON.stringify({ width: Math.round(size.width), height: Math.round(size.height) }));
      setByUs[0] = size;
    },
  };
}

export type ScreenSizeMemory = ReturnType<typeof screenSizeMemory>;
