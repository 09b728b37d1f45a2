// @vitest-environment jsdom
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { HistoryAction } from "../../edit/history";
import type { Roll } from "../../model/roll";
import { byText, click, mount, settle } from "../testRender";
import { CloudNotices } from "./CloudNotices";
import { localOnlyStatus, type CloudStatus } from "../../cloud";
import { useCloudSync, type CloudSync, type CloudSyncEngine } from "./useCloudSync";

const roll = (tag: string) => ({ blocks: [], tag }) as unknown as Roll;

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

let seen: CloudSync;
function Probe({
  id,
  r,
  engine,
  dispatch,
}: {
  id: string;
  r: Roll;
  engine: CloudSyncEngine;
  dispatch: (a: HistoryAction) => void;
}) {
  seen = useCloudSync({ id }, r, dispatch, engine);
  return null;
}

const status = (state: CloudStatus["state"]): CloudStatus => ({ ...localOnlyStatus, state, projectId: "h1" });

function engine(over: Partial<CloudSyncEngine> = {}): CloudSyncEngine {
  return {
    configured: true,
    linkedEvent: "orvane:linked",
    cloudStatus: vi.fn(async () => status("up-to-date")),
    fetchCloudCopy: vi.fn(async () => ({ roll: roll("cloud"), name: "Newer", docRev: 7 })),
    keepLocalExtras: vi.fn((_current: Roll, cloud: Roll) => ({ ...cloud, kept: true }) as unknown as Roll),
    setLinkDocRev: vi.fn(async () => null),
    ...over,
  };
}

describe("the sync hook", () => {
  afterEach(() => document.body.replaceChildren());

  it("a slow read never overwrites a newer one; a thrown read is offline; the linked event of this production reads again", async () => {
    const slow = deferred<CloudStatus>();
    const answers: Promise<CloudStatus>[] = [slow.promise, Promise.resolve(status("stale"))];
    const e = engine({ cloudStatus: vi.fn(() => answers.shift() ?? Promise.reject(new Error("down"))) });
    // StrictMode mounts twice: the first read is the slow one, the second answers "stale".
    mount(<Probe id="p1" r={roll("a")} engine={e} dispatch={() => {}} />);
    await settle();
    expect(seen.status.state).toBe("stale");
    slow.resolve(status("up-to-date"));
    await settle();
    expect(seen.status.state).toBe("stale");

    act(() => void window.dispatchEvent(new CustomEvent("orvane:linked", { detail: "other" })));
    await settle();
    expect(e.cloudStatus).toHaveBeenCalledTimes(2);
    act(() => void window.dispatchEvent(new CustomEvent("orvane:linked", { detail: "p1" })));
    await settle();
    expect(e.cloudStatus).toHaveBeenCalledTimes(3);
    expect(seen.status.state).toBe("offline");
  });

  it("without a hosted service nothing is read and the state stays local-only", async () => {
    const e = engine({ configured: false });
    mount(<Probe id="p1" r={roll("a")} engine={e} dispatch={() => {}} />);
    await settle();
    expect(e.cloudStatus).not.toHaveBeenCalled();
    expect(seen.status.state).toBe("local-only");
  });

  it("taking the newer copy reads it, runs the callback, replaces the roll keeping local extras, then stores its doc_rev", async () => {
    const log: string[] = [];
    const e = engine({
      fetchCloudCopy: vi.fn(async () => (log.push("fetch"), { roll: roll("cloud"), name: "Newer", docRev: 7 })),
      setLinkDocRev: vi.fn(async (_id: string, rev: number) => void log.push(`rev ${rev}`)),
    });
    const dispatch = vi.fn((a: HistoryAction) => void log.push(a.type));
    mount(<Probe id="p1" r={roll("mine")} engine={e} dispatch={dispatch} />);
    await settle();
    let taken: Awaited<ReturnType<CloudSync["takeNewer"]>> = null;
    await act(async () => {
      taken = await seen.takeNewer(async () => void log.push("before"));
    });
    expect(log).toEqual(["fetch", "before", "replaceRoll", "rev 7"]);
    expect(e.keepLocalExtras).toHaveBeenCalledWith(roll("mine"), roll("cloud"));
    expect(taken).toEqual({ name: "Newer", roll: { ...roll("cloud"), kept: true } });
    expect(dispatch.mock.calls[0][0]).toEqual({ type: "replaceRoll", roll: taken!.roll });
  });

  it("a failed take changes nothing, answers null and shows its text in the Cloud notice", async () => {
    const e = engine({
      fetchCloudCopy: vi.fn(async () => Promise.reject(new Error("This production is not online."))),
    });
    const before = vi.fn(async () => {});
    const dispatch = vi.fn();
    mount(<Probe id="p1" r={roll("mine")} engine={e} dispatch={dispatch} />);
    await settle();
    await act(async () => expect(await seen.takeNewer(before)).toBeNull());
    expect(before).not.toHaveBeenCalled();
    expect(dispatch).not.toHaveBeenCalled();
    const notices = mount(<CloudNotices cloud={seen} backupBlocked={false} onTakeNewer={async () => {}} />);
    expect(notices.container.querySelector(".cn-error")?.textContent).toBe("CloudThis production is not online.");
  });
});

describe("the cloud notices", () => {
  afterEach(() => document.body.replaceChildren());

  it("offer the newer copy while the backup is blocked or the copy is stale, reading Getting it while it runs", async () => {
    const cases: [boolean, CloudStatus["state"], boolean][] = [
      [true, "up-to-date", true],
      [false, "stale", true],
      [false, "offline", false],
    ];
    for (const [blocked, state, shown] of cases) {
      const view = mount(
        <CloudNotices
          cloud={{ status: { state }, error: null }}
          backupBlocked={blocked}
          onTakeNewer={async () => {}}
        />,
      );
      expect(!!view.container.querySelector(".cn-stale")).toBe(shown);
      view.unmount();
    }
    const run = deferred<void>();
    mount(
      <CloudNotices
        cloud={{ status: { state: "stale" }, error: null }}
        backupBlocked
        onTakeNewer={() => run.promise}
      />,
    );
    expect(document.querySelector(".cn-stale .cn-title")?.textContent).toBe(
      "This production changed on another computer",
    );
    click(byText("Get the newer copy") ?? null);
    expect(byText("Getting it")?.hasAttribute("disabled")).toBe(true);
    run.resolve();
    await settle();
    expect(byText("Get the newer copy")).toBeDefined();
  });

  it("say what the last sync from the browser did", () => {
    const clearPull = vi.fn();
    const pulls: [object, string][] = [
      [{ updated: 2, added: 1, removed: 0, skipped: 0 }, "2 updated, 1 added."],
      [
        { updated: 0, added: 0, removed: 3, skipped: 1 },
        "0 updated, 0 added, 3 removed, 1 still waiting (nothing here to apply them to yet).",
      ],
    ];
    for (const [lastPull, line] of pulls) {
      const view = mount(
        <CloudNotices
          cloud={{
            status: { state: "up-to-date" },
            error: null,
            lastPull: lastPull as never,
            canUndoPull: false,
            clearPull,
          }}
          backupBlocked={false}
          onTakeNewer={async () => {}}
        />,
      );
      expect(view.container.querySelector(".cn-synced .cn-text")?.textContent).toBe(line);
      expect(byText("Undo this sync")).toBeUndefined();
      click(byText("Got it") ?? null);
      view.unmount();
    }
    expect(clearPull).toHaveBeenCalledTimes(2);
  });
});
