// @vitest-environment jsdom
// Which hosted action a home item's menu ends with, and the season's own menu,
// for the owner, a member, a production that cannot be reached and one that
// waits in Deleted; choosing one opens its sheet.
import type { HomeCloudState } from "./homeCloud";
import type { HomeItem, HostedProject, SeasonEntry } from "./homeList";
import { leaveHint, unreachableHint, useHostedActions, type HostedActions } from "./useHostedActions";
import { mount, type Mounted } from "../ui/testRender";
import { act } from "react";

const season = { id: "s1", number: 2, series_name: "Night Shift" };

function item(id: string, row: Partial<HostedProject> | null): HomeItem {
  return {
    kind: "local",
    meta: { id, name: `Roll ${id}`, updatedAt: 1, blocks: 1, credits: 1, width: 1920, height: 1080 },
    cloud: row && { id: `h-${id}`, name: id, updated_at: "", owner_id: "me", ...row },
    pending: 0,
    awaitingMe: false,
    updated: 1,
  };
}

let seen: HostedActions;
let m: Mounted | null = null;
function Probe({ cloud }: { cloud: HomeCloudState }) {
  seen = useHostedActions({
    cloud,
    trashLocal: () => {},
    onDelete: () => {},
    onRefresh: async () => {},
    onOpen: () => {},
  });
  return <>{seen.sheets}</>;
}

function actions(linked: string[], rowsRead = true) {
  const cloud = { userId: "me", linked: new Set(linked), rows: rowsRead ? [] : null, reload: async () => {} };
  m?.unmount();
  m = mount(<Probe cloud={cloud as unknown as HomeCloudState} />);
  return seen;
}

afterEach(() => {
  m?.unmount();
  m = null;
});

it("ends a production's menu with what its owner, a member or nobody online may do", () => {
  const a = actions(["own", "theirs", "waiting", "detached"]);
  const cases: [HomeItem, { label: string; disabled?: boolean; hint?: string } | null][] = [
    [item("own", {}), { label: "Delete" }],
    [item("theirs", { owner_id: "someone", role: "editor" }), { label: "Leave", hint: leaveHint }],
    [item("waiting", { deletion_scheduled_for: "2030-01-01T00:00:00Z" }), { label: "Keep it" }],
    // Not linked, or linked to nothing online any more: the local delete decides.
    [item("local", null), null],
    [item("detached", null), null],
  ];
  for (const [it, want] of cases) {
    const got = a.removal(it);
    expect(got && { label: got.label, disabled: got.disabled, hint: got.hint }, it.meta!.id).toEqual(
      want && { disabled: undefined, hint: undefined, ...want },
    );
  }
  const unreachable = actions(["own"], false).removal(item("own", {}));
  expect(unreachable).toMatchObject({ label: "Delete", disabled: true, hint: unreachableHint });
});

it("offers a new episode only in a season of the user's own show", () => {
  const a = actions([]);
  expect(a.newEpisode(item("e1", { season }))?.label).toBe("New episode");
  expect(a.newEpisode(item("e2", { season, owner_id: "someone" }))).toBeNull();
  expect(a.newEpisode(item("film", {}))).toBeNull();
});

it("gives the season a menu only when the user owns every episode", () => {
  const entry = (episodes: HomeItem[], due: string | null = null) =>
    ({
      kind: "season",
      season: { id: "s1", number: 2, seriesName: "Night Shift", deletionScheduledFor: due },
      episodes,
    }) as SeasonEntry;
  const a = actions([]);
  const mine = [item("e1", { season }), item("e2", { season })];
  expect(a.seasonMenu(entry(mine)).map((x) => x.label)).toEqual(["Delete season"]);
  expect(a.seasonMenu(entry(mine, "2030-01-01T00:00:00Z")).map((x) => x.label)).toEqual(["Keep it"]);
  expect(a.seasonMenu(entry([mine[0], item("e3", { season, owner_id: "someone" })]))).toEqual([]);

  act(() => a.seasonMenu(entry(mine))[0].onClick());
  expect(document.body.textContent).toContain("Delete Night Shift, Season 2?");
});
