// @vitest-environment jsdom
// The delete and leave sheets against the local backend: what a deletion
// destroys, the typed confirmation, a deletion that waits (and the site told)
// or that happens at once, a refusal shown in place, and leaving.
import { act } from "react";
import { migrateRoll } from "../../model/migrate";
import { buildNewRoll } from "../../model/templates";
import { newRollConfig } from "../../model/roll";
import { signedInComputer, stopComputers, type Computer } from "../../cloud/testComputer";
import { hook, startBackend, testAccount, type TestBackend } from "../../cloud/testBackend";
import { mount, settleUntil, type Mounted } from "../testRender";

let b: TestBackend;
let owner: Computer;
let editor: Computer;
let editorId: string;
let ownerSheets: typeof import("./SeasonSheets");
let editorSheets: typeof import("./SeasonSheets");

beforeAll(async () => {
  b = await startBackend();
  const showrunner = await testAccount(b, "owner");
  const colleague = await testAccount(b, "editor");
  editorId = colleague.id;
  // Each computer's sheets speak through that computer's client.
  editor = await signedInComputer(b, colleague.email);
  editorSheets = await import("./SeasonSheets");
  owner = await signedInComputer(b, showrunner.email);
  ownerSheets = await import("./SeasonSheets");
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
const button = (label: string) =>
  [...document.querySelectorAll("button")].find((x) => x.textContent === label) as HTMLButtonElement;
const field = () => document.querySelector<HTMLInputElement>(".season-sheet input")!;

function type(value: string) {
  const input = field();
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

let n = 0;
async function online(withEditor: boolean) {
  const roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const p = { id: `sheet-${++n}`, name: `Roll ${n}`, updatedAt: Date.now(), roll };
  await owner.store.saveProduction(p);
  const hostedId = await owner.cloud.putOnline(p);
  if (withEditor) await hook(b, "members", { projectId: hostedId, userId: editorId, role: "editor" });
  return hostedId;
}

/** The site's notice of this kind about this id, waited for: the sheet sends it without waiting. */
async function noticeAbout(kind: string, key: string, id: string) {
  for (let i = 0; i < 400; i++) {
    const mail = await hook<{ subject: string; text: string }[]>(b, "mailbox?to=notify");
    const found = mail.filter((x) => x.subject === kind).map((x) => JSON.parse(x.text));
    const hit = found.find((x) => x[key] === id);
    if (hit) return hit;
    await act(() => new Promise((r) => setTimeout(r, 25)));
  }
  return null;
}

/** The production's delete sheet as `sheets` shows it, and the calls it makes in order. */
function deleteSheet(sheets: typeof ownerSheets, name: string, hostedId: string): string[] {
  const calls: string[] = [];
  m = mount(
    <sheets.DeleteProductionSheet
      name={name}
      cloudId={hostedId}
      onDeleted={() => calls.push("deleted")}
      onScheduled={() => calls.push("scheduled")}
      onClose={() => calls.push("closed")}
    />,
  );
  return calls;
}

describe("deleting a production", () => {
  it("says what is lost, arms on a typed delete, waits, and tells the site", async () => {
    const hostedId = await online(true);
    await b.sql("insert into public.versions (project_id, n, approved_at) values ($1, 1, now())", [hostedId]);
    const calls = deleteSheet(ownerSheets, "Roll A", hostedId);
    expect(text()).toContain("Checking this production.");
    await until(() => text().includes("lose their access") || text().includes("loses their access"), "the facts");
    expect(text()).toContain("Delete Roll A?");
    expect(text()).toContain("1 collaborator loses their access and their notes.");
    expect(text()).toContain("A version somebody signed off is destroyed with it.");
    expect(text()).toContain("then goes online and from every computer. Renders you exported are kept.");
    for (const [typed, armed] of [
      ["delet", false],
      ["deleted", false],
      [" Delete ", true],
      ["DELETE", true],
    ] as const) {
      type(typed);
      expect(button("Delete").disabled, typed).toBe(!armed);
    }
    act(() => button("Delete").click());
    await until(() => calls.length >= 2, "the deletion");
    expect(calls).toEqual(["scheduled", "closed"]);
    expect(await noticeAbout("production_deletion_scheduled", "projectId", hostedId)).toMatchObject({
      kind: "production_deletion_scheduled",
    });
  });

  it("removes at once what nobody else worked on; Enter confirms", async () => {
    const hostedId = await online(false);
    const calls = deleteSheet(ownerSheets, "Solo", hostedId);
    await until(() => text().includes("It waits 14 days"), "the facts");
    expect(document.querySelector(".season-losses")).toBeNull();
    type("delete");
    act(() => field().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true })));
    await until(() => calls.length > 0, "the deletion");
    expect(calls).toEqual(["deleted"]);
    expect(await owner.cloud.projectsGone([hostedId])).toEqual([hostedId]);
  });

  it("shows a refusal and gives the sheet back", async () => {
    const hostedId = await online(true);
    const calls = deleteSheet(editorSheets, "Not mine", hostedId);
    await until(() => text().includes("It waits 14 days"), "the facts");
    type("delete");
    act(() => button("Delete").click());
    await until(() => text().includes("Only the owner deletes a production."), "the refusal");
    expect(button("Delete").disabled).toBe(false);
    expect(calls).toEqual([]);
  });
});

it("schedules a season's deletion and tells the site", async () => {
  const rpc = owner.cloud.backendClient()!;
  const seasonId = (await rpc.rpc("create_season", { p_series: null, p_series_name: "Tides", p_number: 3 })).data;
  const episodes = [];
  for (const number of [1, 2]) {
    episodes.push((await rpc.rpc("add_episode", { p_season: seasonId, p_doc: {}, p_number: number })).data as string);
  }
  await hook(b, "members", { projectId: episodes[0], userId: editorId, role: "editor" });
  const calls: string[] = [];
  m = mount(
    <ownerSheets.DeleteSeasonSheet
      label="Tides, Season 3"
      seasonId={seasonId}
      cloudIds={episodes}
      onScheduled={() => calls.push("scheduled")}
      onClose={() => calls.push("closed")}
    />,
  );
  expect(text()).toContain("Checking this season.");
  await until(() => text().includes("wait 14 days"), "the facts");
  expect(text()).toContain("Delete Tides, Season 3?");
  expect(text()).toContain(
    "The season and its 2 episodes wait 14 days in Deleted, where you can keep them, then go online and from every " +
      "computer. Renders you exported are kept.",
  );
  expect(text()).toContain("Everyone on its episodes loses their access and their notes.");
  expect(text()).not.toContain("Versions somebody signed off");
  type("Delete");
  act(() => button("Delete season").click());
  await until(() => calls.length >= 2, "the deletion");
  expect(calls).toEqual(["scheduled", "closed"]);
  const [season] = await b.sql("select deletion_scheduled_for from public.seasons where id = $1", [seasonId]);
  expect(season.deletion_scheduled_for).not.toBeNull();
  expect(await noticeAbout("season_deletion_scheduled", "seasonId", seasonId)).toMatchObject({
    kind: "season_deletion_scheduled",
  });
});

it("leaves a production someone else owns", async () => {
  const hostedId = await online(true);
  let left = 0;
  m = mount(
    <editorSheets.LeaveProductionSheet
      name="Their roll"
      cloudId={hostedId}
      userId={editorId}
      onLeft={() => left++}
      onClose={() => {}}
    />,
  );
  expect(text()).toContain("Leave Their roll?");
  expect(text()).toContain("the copy on this computer is deleted.");
  act(() => button("Leave").click());
  await until(() => left === 1, "leaving");
  const seen = await editor.cloud.backendClient()!.from("projects").select("id").eq("id", hostedId);
  expect(seen.data).toEqual([]);
});
