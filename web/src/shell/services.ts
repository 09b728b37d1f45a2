// The shell's own services as the rest of the interface uses them: dialogs,
// the calling window, the opener, menus and the shell's events. Each call is a
// "plugin:" operation through the same channel as the named commands; a refusal
// rejects with the shell's text.
import { listen as listenLocal } from "./events";
import { invoke } from "./invoke";

const op = <T>(service: string, name: string, args: Record<string, unknown> = {}) =>
  invoke<T>(`plugin:${service}|${name}`, args);

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  defaultPath?: string;
  directory?: boolean;
  multiple?: boolean;
  filters?: FileFilter[];
}

export interface SaveOptions {
  title?: string;
  defaultPath?: string;
  filters?: FileFilter[];
}

export type MessageKind = "info" | "warning" | "error";

export const dialogs = {
  // One path, a list when `multiple`, or null when the user cancels.
  open: (options: OpenOptions = {}) => op<string | string[] | null>("dialog", "open", { ...options }),
  save: (options: SaveOptions = {}) => op<string | null>("dialog", "save", { ...options }),
  // `detail`: the technical cause, under a disclosure below the message.
  message: (message: string, options: { title?: string; kind?: MessageKind; detail?: string } = {}) =>
    op<null>("dialog", "message", { message, ...options }),
};

export const appWindow = {
  setSize: (width: number, height: number) => op<null>("window", "set_size", { width, height }),
  center: () => op<null>("window", "center"),
  isFullscreen: () => op<boolean>("window", "is_fullscreen"),
  setFullscreen: (value: boolean) => op<null>("window", "set_fullscreen", { value }),
  destroy: () => op<null>("window", "destroy"),
  startDragging: () => op<null>("window", "start_dragging"),
  toggleMaximize: () => op<null>("window", "internal_toggle_maximize"),
};

export const opener = {
  openUrl: (url: string) => op<null>("opener", "open_url", { url }),
  revealItemInDir: (path: string) => op<null>("opener", "reveal_item_in_dir", { path }),
};

export const app = {
  version: () => op<string>("app", "version"),
};

// The shell's events for the calling window.
export const WINDOW_RESIZED = "window://resized";
export const WINDOW_CLOSE_REQUESTED = "window://close-requested";
export const MENU_ITEM = "menu://item";

// Registers the handler here and tells the shell, which then sends the event
// (and, for a close request, leaves closing to the page). Resolves to the
// function that undoes both.
export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => Promise<void>> {
  const off = listenLocal(event, handler as (p: unknown) => void);
  let id: number;
  try {
    id = await op<number>("event", "listen", { event });
  } catch (e) {
    off();
    throw e;
  }
  return async () => {
    off();
    await op<null>("event", "unlisten", { event, id });
  };
}

export type MenuItemSpec =
  | { kind: "item"; id: string; text: string; accelerator?: string; enabled?: boolean }
  | { kind: "check"; id: string; text: string; checked?: boolean; enabled?: boolean }
  | { kind: "separator" }
  | { kind: "predefined"; item: string; text?: string }
  | { kind: "submenu"; text: string; items: number[]; enabled?: boolean }
  | { kind: "menu"; items: number[] };

// Menus are made bottom-up: items first, then the menus holding their ids.
// The choice of an item arrives as the event MENU_ITEM with its `id`.
export const menus = {
  create: (spec: MenuItemSpec) => op<number>("menu", "new", { ...spec }),
  setAsAppMenu: (rid: number) => op<null>("menu", "set_as_app_menu", { rid }),
  setText: (rid: number, text: string) => op<null>("menu", "set_text", { rid, text }),
  setEnabled: (rid: number, enabled: boolean) => op<null>("menu", "set_enabled", { rid, enabled }),
  popup: (rid: number) => op<null>("menu", "popup", { rid }),
};

// `listen` for effects: answers at once with a function that stops listening,
// also when it is called before the shell has confirmed the listener (a strict
// mode remount does exactly that), so no listener is left behind twice.
export function subscribe<T = unknown>(event: string, handler: (payload: T) => void): () => void {
  let stopped = false;
  let undo: (() => Promise<void>) | null = null;
  listen<T>(event, (p) => {
    if (!stopped) handler(p);
  }).then(
    (u) => {
      if (stopped) u().catch(() => {});
      else undo = u;
    },
    () => {},
  );
  return () => {
    if (stopped) return;
    stopped = true;
    undo?.().catch(() => {});
  };
}

// The updater: check answers the newer release or null; download reports its
// events on a channel of its own until it settles; install puts the downloaded
// release in place of the installed one.
export interface AvailableUpdate {
  version: string;
  currentVersion: string;
}
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

export const UPDATER_DOWNLOAD = "updater://download";
let nextChannel = 0;

export const updater = {
  check: () => op<AvailableUpdate | null>("updater", "check"),
  async download(onEvent: (e: DownloadEvent) => void): Promise<void> {
    const channel = ++nextChannel;
    const off = listenLocal(UPDATER_DOWNLOAD, (payload) => {
      const p = payload as { channel?: number } & DownloadEvent;
      if (p?.channel === channel) onEvent({ event: p.event, data: p.data } as DownloadEvent);
    });
    // Events still on their way once the call has settled are dropped.
    try {
      await op<null>("updater", "download", { channel });
    } finally {
      off();
    }
  },
  install: () => op<null>("updater", "install"),
};
