// @vitest-environment jsdom
// The season menu against the local backend, for the show's owner and for an
// editor: the prefilled and blocked episode number, adding a copy, switching,
// renaming the show, and what an editor is not offered.
import { act } from "react";
import { migrateRoll } from "../../model/migrate";
import { buildNewRoll } from "../../model/templates";
import { newRollConfig, type PairsBlock, type Roll } from "../../model/roll";
import { signedInComputer, stopComputers, type Computer } from "../../cloud/testComputer";
import { hook, startBackend, testAccount, type TestBackend } from "../../cloud/testBackend";
import type { SeasonSummary } from "../../cloud";
import { byText, click, mount, press, settleUntil, type Mounted } from "../testRender";

let b: TestBackend;
let owner: Computer;
let editor: Computer;
let ownerId: string;
let editorId: string;
let ownerUi: typeof import("./SeasonSwitcher");
let editorUi: typeof import("./SeasonSwitcher");

beforeAll(async () => {
  b = await startBackend();
  const showrunner = await testAccount(b, "showrunner");
  const colleague = await testAccount(b, "editor");
  ({ id: ownerId } = showrunner);
  ({ id: editorId } = colleague);
  // Each computer's menu speaks through that computer's client.
  editor = await signedInComputer(b, colleague.email);
  editorUi = await import("./SeasonSwitcher");
  owner = await signedInComputer(b, showrunner.email);
  ownerUi = await import("./SeasonSwitcher");
});

let m: Mounted | null = null;
afterEach(() => {
  m?.unmount();
  m = null;
});

afterAll(async () => {
  stopComputers(owner, editor);
  await b?.stop().catch(() => {});
});

async function until(ok: () => boolean, what: string) {
  if (!(await settleUntil(ok))) throw new Error(`never saw ${what}: ${document.body.textContent}`);
}
const text = () => document.body.textContent ?? "";
const button = (label: string) => byText(label) as HTMLButtonElement;
const numberField = () => document.querySelector<HTMLInputElement>(".season-number input")!;

function type(input: HTMLInputElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function castRoll(name: string): Roll {
  const r = migrateRoll(buildNewRoll({ config: newRollConfig("tv"), kind: "episode" }));
  r.blocks.find((x): x is PairsBlock => x.type === "pairs")!.rows[0].name = name;
  return r;
}

/** A season of episodes 1, 2 and 5, the editor on each. */
async function season(show: string) {
  const rpc = owner.cloud.backendClient()!;
  const seasonId = (await rpc.rpc("create_season", { p_series: null, p_series_name: show, p_number: 1 })).data;
  const ids: string[] = [];
  for (const n of [1, 2, 5]) {
    const id = (await rpc.rpc("add_episode", { p_season: seasonId, p_doc: castRoll(`Cast ${n}`), p_number: n })).data;
    await hook(b, "members", { projectId: id, userId: editorId, role: "editor" });
    ids.push(id as string);
  }
  return { summary: (await owner.cloud.seasonSummary(seasonId))!, ids };
}

function render(
  ui: typeof ownerUi,
  summary: SeasonSummary,
  current: string,
  userId: string,
  log: { switched: string[]; changed: number },
) {
  m = mount(
    <ui.SeasonSwitcher
      season={summary}
      cloudProjectId={current}
      roll={castRoll("Ada Moss")}
      currentName="The Pilot"
      userId={userId}
      onSwitch={(id) => log.switched.push(id)}
      onChanged={() => log.changed++}
    />,
  );
  click(document.querySelector(".season-btn"));
}

it("offers the owner the next number, blocks a taken one, and adds a copy it switches to", async () => {
  const { summary, ids } = await season("Harbour Lights");
  const log = { switched: [] as string[], changed: 0 };
  render(ownerUi, summary, ids[0], ownerId, log);
  expect(document.querySelector(".season-btn")!.getAttribute("title")).toBe("Harbour Lights, Season 1");
  expect(text()).toContain("Season 1 · Rename the show");
  expect([...document.querySelectorAll(".season-episode")].map((e) => e.textContent)).toEqual([
    "The Pilot",
    "Episode 2",
    "Episode 5",
  ]);
  expect(numberField().value).toBe("6");

  for (const [typed, reason] of [
    ["2", "Episode 2 is already in this season."],
    ["", "Type an episode number."],
    ["10000", "Type an episode number."],
    ["3", null],
  ] as const) {
    type(numberField(), typed);
    for (const [label, hint] of [
      ["Copy this episode", "Its credits and look"],
      ["Start fresh", "This episode's look, no credits"],
    ]) {
      expect(button(label).disabled, `${label} at ${typed}`).toBe(reason !== null);
      expect(button(label).title).toBe(reason ?? hint);
    }
  }

  click(button("Copy this episode"));
  await until(() => log.switched.length === 1, "the new episode");
  expect(log.changed).toBe(1);
  expect(document.querySelector(".season-pop")).toBeNull();
  const made = await owner.store.readProduction(log.switched[0]);
  expect(made.name).toBe("Episode 3");
  expect(JSON.stringify(made.roll.blocks)).toContain("Ada Moss");
  expect(owner.cloud.lastSeasonEpisode(summary.seasonId)).toBe(made.id);
});

it("switches to another episode, and renames the show; Escape closes the menu", async () => {
  const { summary, ids } = await season("Low Tide");
  const log = { switched: [] as string[], changed: 0 };
  render(ownerUi, summary, ids[0], ownerId, log);
  click(button("Episode 5"));
  await until(() => log.switched.length === 1, "the switch");
  expect((await owner.store.readProduction(log.switched[0])).name).toBe("Episode 5");
  expect(owner.cloud.lastSeasonEpisode(summary.seasonId)).toBe(log.switched[0]);

  click(document.querySelector(".season-btn"));
  click(button("Rename the show"));
  expect(text()).toContain("Renames the show everywhere: every season, and every episode of each.");
  const name = document.querySelector<HTMLInputElement>(".season-head input")!;
  expect(name.value).toBe("Low Tide");
  type(name, "High Tide");
  press("Escape", {}, name);
  expect(text()).toContain("Rename the show");
  expect(document.querySelector(".season-pop")).not.toBeNull();

  click(button("Rename the show"));
  type(document.querySelector<HTMLInputElement>(".season-head input")!, "  High Tide ");
  press("Enter", {}, document.querySelector(".season-head input")!);
  await until(() => log.changed === 1, "the rename");
  expect((await owner.cloud.seasonSummary(summary.seasonId))!.seriesName).toBe("High Tide");

  press("Escape", {}, document.body);
  expect(document.querySelector(".season-pop")).toBeNull();
});

it("shows an editor the episodes but not the owner's actions", async () => {
  const { ids } = await season("Their Show");
  const summary = (await editor.cloud.seasonOfProject(ids[1]))!;
  render(editorUi, summary, ids[1], editorId, { switched: [], changed: 0 });
  expect(text()).toContain("Episode 1");
  expect(text()).not.toContain("Rename the show");
  expect(button("Delete season")).toBeUndefined();
  for (const label of ["Copy this episode", "Start fresh"]) {
    expect(button(label).disabled).toBe(true);
    expect(button(label).title).toBe("Only the show's owner adds episodes.");
  }
});

it("opens the season's deletion for the owner", async () => {
  const { summary, ids } = await season("Gone Soon");
  render(ownerUi, summary, ids[0], ownerId, { switched: [], changed: 0 });
  click(button("Delete season"));
  expect(document.querySelector(".season-pop")).toBeNull();
  expect(text()).toContain("Delete Gone Soon, Season 1?");
  await until(() => text().includes("The season and its 3 episodes wait 14 days"), "the facts");
});
