// The main window's size for the screen shown: set and centred unless the
// window is in full screen, every failure ignored.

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
