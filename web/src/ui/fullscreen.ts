// The main window's full screen, over the shell's window operations. Outside
// the desktop window these do nothing and report failure or nothing.
import { inDesktopShell } from "../shell/desktop";
import { appWindow, subscribe, WINDOW_RESIZED } from "../shell/services";

export async function setWindowFullscreen(on: boolean): Promise<boolean> {
  if (!inDesktopShell()) return false;
  try {
    await appWindow.setFullscreen(on);
    return true;
  } catch (e) {
    console.error("[appWindow] setFullscreen failed — is core:window:allow-set-fullscreen granted?", e);
    return false;
  }
}

export async function isWindowFullscreen(): Promise<boolean | undefined> {
  if (!inDesktopShell()) return undefined;
  try {
    return await appWindow.isFullscreen();
  } catch {
    return undefined;
  }
}

// Asks 250 ms after the last resize; an answer overtaken by a newer resize is dropped.
export function watchWindowFullscreen(callback: (on: boolean) => void): () => void {
  if (!inDesktopShell()) return () => {};
  let timer: ReturnType<typeof setTimeout> | undefined;
  let asked = 0;
  const stop = subscribe(WINDOW_RESIZED, () => {
    const mine = ++asked;
    clearTimeout(timer);
    timer = setTimeout(async () => {
      const on = await isWindowFullscreen();
      if (mine === asked && on !== undefined) callback(on);
    }, 250);
  });
  return () => {
    asked++;
    clearTimeout(timer);
    stop();
  };
}
