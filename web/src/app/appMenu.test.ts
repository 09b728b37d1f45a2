import { describe, expect, it } from "vitest";
import type { MenuItemSpec } from "../shell/services";
import type { UpdateState } from "../store/updates";
import { buildAppMenuWith, chooseUpdateItem, type AppMenuDeps } from "./appMenu";
import { updateItemLabel, updateStatusText } from "./updateTexts";

const S = {
  idle: { kind: "idle" },
  unavailable: { kind: "unavailable" },
  checking: { kind: "checking" },
  current: { kind: "current" },
  misplaced: { kind: "misplaced", version: "0.2.0" },
  downloadingNull: { kind: "downloading", version: "0.2.0", percent: null },
  downloading40: { kind: "downloading", version: "0.2.0", percent: 40 },
  waiting: { kind: "waiting", version: "0.2.0" },
  ready: { kind: "ready", version: "0.2.0" },
  failedCheck: { kind: "failed", stage: "check" },
  failedInstall: { kind: "failed", stage: "install" },
} satisfies Record<string, UpdateState>;

describe("update texts", () => {
  it.each<[UpdateState, string, boolean, string]>([
    [S.idle, "Check for Updates", true, ""],
    [S.unavailable, "Check for Updates", true, "Updates are checked in the installed app"],
    [S.checking, "Checking for Updates", false, "Checking for updates"],
    [S.current, "Check for Updates", true, "Up to date"],
    [
      S.misplaced,
      "Move to Your Applications Folder to Update",
      true,
      "Move Orvane to a folder of yours to update to 0.2.0",
    ],
    [S.downloadingNull, "Downloading Update", false, "Downloading 0.2.0"],
    [S.downloading40, "Downloading Update", false, "Downloading 0.2.0 · 40%"],
    [S.waiting, "Downloading Update", false, "0.2.0 installs when the current work finishes"],
    [S.ready, "Restart to Update to 0.2.0", true, "Version 0.2.0 is ready"],
    [S.failedCheck, "Check for Updates", true, "Couldn't check for updates"],
    [S.failedInstall, "Update Failed", true, "The update couldn't be installed"],
  ])("%j", (state, text, enabled, status) => {
    expect(updateItemLabel(state)).toEqual({ text, enabled });
    expect(updateStatusText(state)).toBe(status);
  });
});

function fakeMenu(over: Partial<AppMenuDeps> = {}) {
  const made: Array<MenuItemSpec & { rid: number }> = [];
  const calls: string[] = [];
  const listeners = new Set<() => void>();
  let state: UpdateState = { kind: "idle" };
  let chosen: (id: string) => void = () => {};
  const deps: AppMenuDeps = {
    inShell: () => true,
    create: async (spec) => {
      made.push({ ...spec, rid: made.length + 1 });
      return made.length;
    },
    setAsAppMenu: async (rid) => void calls.push(`install ${rid}`),
    setText: async (rid, text) => void calls.push(`text ${rid} ${text}`),
    setEnabled: async (rid, on) => void calls.push(`enabled ${rid} ${on}`),
    onChosen: async (h) => void (chosen = h),
    getUpdateState: () => state,
    subscribeUpdateState: (l) => (listeners.add(l), () => listeners.delete(l)),
    actions: {},
    ...over,
  };
  const publish = (s: UpdateState) => {
    state = s;
    for (const l of listeners) l();
  };
  return { deps, made, calls, publish, listeners, choose: (id: string) => chosen(id) };
}

const describeItem = (m: MenuItemSpec): string => {
  if (m.kind === "predefined") return m.text ? `${m.item} "${m.text}"` : m.item;
  if (m.kind === "item") return `${m.id} "${m.text}"${m.accelerator ? ` ${m.accelerator}` : ""}`;
  return m.kind;
};

describe("buildAppMenu", () => {
  it("makes the update item first, then each submenu after its items and the menu last, and installs it", async () => {
    const f = fakeMenu();
    await buildAppMenuWith(f.deps);
    const byRid = new Map(f.made.map((m) => [m.rid, m]));
    const tree = f.made
      .filter((m) => m.kind === "submenu")
      .map((m) => ({
        title: (m as { text: string }).text,
        items: (m as { items: number[] }).items.map((r) => describeItem(byRid.get(r)!)),
      }));
    expect(f.made[0]).toMatchObject({ kind: "item", id: "updates", text: "Check for Updates", enabled: true });
    expect(tree).toEqual([
      {
        title: "Orvane",
        items: [
          'about "About Orvane"',
          'updates "Check for Updates"',
          'problem "Report a Problem"',
          "Separator",
          "Services",
          "Separator",
          'Hide "Hide Orvane"',
          "HideOthers",
          "ShowAll",
          "Separator",
          'quit "Quit Orvane" CmdOrCtrl+Q',
        ],
      },
      { title: "File", items: ['open "Open" CmdOrCtrl+O', "Separator", "CloseWindow"] },
      { title: "Edit", items: ["Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "SelectAll"] },
      { title: "View", items: ["Fullscreen"] },
      { title: "Window", items: ["Minimize", "Maximize", "Separator", "CloseWindow"] },
    ]);
    const menu = f.made.at(-1)!;
    expect(menu.kind).toBe("menu");
    expect(f.calls).toEqual([`install ${menu.rid}`]);
  });

  it("keeps the update item current, ignoring failures of the menu service", async () => {
    const f = fakeMenu({ setText: async () => Promise.reject("gone") });
    await buildAppMenuWith(f.deps);
    f.publish({ kind: "checking" });
    f.publish({ kind: "ready", version: "0.3.0" });
    await Promise.resolve();
    expect(f.calls.slice(1)).toEqual(["enabled 1 false", "enabled 1 true"]);
  });

  it("stops at the first failure: nothing installed, nothing followed", async () => {
    let n = 0;
    const f = fakeMenu({
      create: async () => {
        if (++n === 5) throw "menu: no menu item 9";
        return n;
      },
    });
    await expect(buildAppMenuWith(f.deps)).rejects.toBe("menu: no menu item 9");
    expect(n).toBe(5);
    expect(f.calls).toEqual([]);
    expect(f.listeners.size).toBe(0);
  });

  it("builds nothing outside the desktop shell", async () => {
    const f = fakeMenu({ inShell: () => false });
    await buildAppMenuWith(f.deps);
    expect(f.made).toEqual([]);
  });

  it("runs the action of the chosen item", async () => {
    const seen: string[] = [];
    const f = fakeMenu({ actions: { about: () => seen.push("about"), quit: () => seen.push("quit") } });
    await buildAppMenuWith(f.deps);
    f.choose("quit");
    f.choose("about");
    f.choose("nothing-of-ours");
    expect(seen).toEqual(["quit", "about"]);
  });
});

describe("choosing the update item", () => {
  it.each<[string, UpdateState, boolean, string[]]>([
    ["ready and nothing busy restarts without the sheet", S.ready, true, ["restart"]],
    ["ready during a render opens the sheet", S.ready, false, ["restart", "about"]],
    ["a failed install opens the sheet and checks again", S.failedInstall, false, ["about", "check"]],
    ["misplaced opens the sheet and checks again", S.misplaced, false, ["about", "check"]],
    [
      "while downloading it only opens the sheet (the check does nothing then)",
      S.downloading40,
      false,
      ["about", "check"],
    ],
  ])("%s", async (_name, state, restarts, log) => {
    const seen: string[] = [];
    await chooseUpdateItem(state, {
      restartToUpdate: async () => (seen.push("restart"), restarts),
      showAbout: () => seen.push("about"),
      checkForUpdates: async () => void seen.push("check"),
    });
    expect(seen).toEqual(log);
  });
});
