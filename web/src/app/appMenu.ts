// The application menu: built once through the shell's menu service, its
// update item kept current with the update state, and the page's answers to
// the custom items the user chooses.
import { listen, MENU_ITEM, menus, type MenuItemSpec } from "../shell/services";
import { aboutEvent, openFileEvent } from "../shell/windowEvents";
import {
  checkForUpdates,
  getUpdateState,
  restartToUpdate,
  subscribeUpdateState,
  type UpdateState,
} from "../store/updates";
import { openProblemReport } from "../ui/problemEntry";
import { updateItemLabel } from "./updateTexts";

export function showAbout(): void {
  window.dispatchEvent(new Event(aboutEvent));
}

export type StandardItemName =
  | "Separator"
  | "Services"
  | "Hide"
  | "HideOthers"
  | "ShowAll"
  | "CloseWindow"
  | "Undo"
  | "Redo"
  | "Cut"
  | "Copy"
  | "Paste"
  | "SelectAll"
  | "Fullscreen"
  | "Minimize"
  | "Maximize";

type Entry = { custom: string; text: string; key?: string } | { standard: StandardItemName; text?: string };

const std = (standard: StandardItemName, text?: string): Entry => (text ? { standard, text } : { standard });

// The tree below the menu bar; "updates" takes its text from the update state.
export const appMenuTree: Array<{ title: string; items: Entry[] }> = [
  {
    title: "Orvane",
    items: [
      { custom: "about", text: "About Orvane" },
      { custom: "updates", text: "" },
      { custom: "problem", text: "Report a Problem" },
      std("Separator"),
      std("Services"),
      std("Separator"),
      std("Hide", "Hide Orvane"),
      std("HideOthers"),
      std("ShowAll"),
      std("Separator"),
      { custom: "quit", text: "Quit Orvane", key: "CmdOrCtrl+Q" },
    ],
  },
  {
    title: "File",
    items: [{ custom: "open", text: "Open", key: "CmdOrCtrl+O" }, std("Separator"), std("CloseWindow")],
  },
  {
    title: "Edit",
    items: [std("Undo"), std("Redo"), std("Separator"), std("Cut"), std("Copy"), std("Paste"), std("SelectAll")],
  },
  { title: "View", items: [std("Fullscreen")] },
  { title: "Window", items: [std("Minimize"), std("Maximize"), std("Separator"), std("CloseWindow")] },
];

export interface AppMenuDeps {
  inShell(): boolean;
  create(spec: MenuItemSpec): Promise<number>;
  setAsAppMenu(rid: number): Promise<unknown>;
  setText(rid: number, text: string): Promise<unknown>;
  setEnabled(rid: number, enabled: boolean): Promise<unknown>;
  onChosen(handler: (id: string) => void): Promise<unknown>;
  getUpdateState(): UpdateState;
  subscribeUpdateState(listener: () => void): () => void;
  actions: Record<string, () => void>;
}

// What choosing the update item does in each state.
export async function chooseUpdateItem(
  state: UpdateState,
  ops: { restartToUpdate(): Promise<boolean>; showAbout(): void; checkForUpdates(): Promise<void> },
): Promise<void> {
  if (state.kind === "ready") {
    if (!(await ops.restartToUpdate())) ops.showAbout();
    return;
  }
  ops.showAbout();
  void ops.checkForUpdates();
}

export async function buildAppMenuWith(deps: AppMenuDeps): Promise<void> {
  if (!deps.inShell()) return;
  const first = updateItemLabel(deps.getUpdateState());
  const updates = await deps.create({ kind: "item", id: "updates", text: first.text, enabled: first.enabled });
  const submenus: number[] = [];
  for (const sub of appMenuTree) {
    const items: number[] = [];
    for (const e of sub.items) {
      if ("standard" in e) {
        items.push(await deps.create({ kind: "predefined", item: e.standard, ...(e.text ? { text: e.text } : {}) }));
      } else if (e.custom === "updates") {
        items.push(updates);
      } else {
        items.push(
          await deps.create({ kind: "item", id: e.custom, text: e.text, ...(e.key ? { accelerator: e.key } : {}) }),
        );
      }
    }
    submenus.push(await deps.create({ kind: "submenu", text: sub.title, items }));
  }
  const menu = await deps.create({ kind: "menu", items: submenus });
  await deps.onChosen((id) => deps.actions[id]?.());
  await deps.setAsAppMenu(menu);
  deps.subscribeUpdateState(() => {
    const label = updateItemLabel(deps.getUpdateState());
    deps.setText(updates, label.text).catch(() => {});
    deps.setEnabled(updates, label.enabled).catch(() => {});
  });
}

export interface AppMenuActions {
  quitApp(): Promise<void>;
}

export function buildAppMenu(inShell: () => boolean, actions: AppMenuActions): Promise<void> {
  return buildAppMenuWith({
    inShell,
    create: menus.create,
    setAsAppMenu: menus.setAsAppMenu,
    setText: menus.setText,
    setEnabled: menus.setEnabled,
    onChosen: (handler) => listen<{ id?: string }>(MENU_ITEM, (p) => handler(String(p?.id ?? ""))),
    getUpdateState,
    subscribeUpdateState,
    actions: {
      about: showAbout,
      updates: () => void chooseUpdateItem(getUpdateState(), { restartToUpdate, showAbout, checkForUpdates }),
      problem: openProblemReport,
      quit: () => void actions.quitApp().catch(() => {}),
      open: () => void window.dispatchEvent(new Event(openFileEvent)),
    },
  });
}
