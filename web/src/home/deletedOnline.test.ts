// @vitest-environment jsdom
// An episode whose season was deleted online, seen from an editor's computer
// against the local backend: once the backend purged it, home's next pass
// moves the local copy to this computer's trash, unlinked, and says so.
import { signedInComputer, stopComputers, type Computer } from "../cloud/testComputer";
import { hook, startBackend, testAccount, type TestBackend } from "../cloud/testBackend";

let b: TestBackend;
let owner: Computer;
let editor: Computer;
let editorId: string;
let hostedHome: typeof import("./hostedHome");
let homeCloud: typeof import("./homeCloud");

beforeAll(async () => {
  b = await startBackend();
  const showrunner = await testAccount(b, "showrunner");
  const colleague = await testAccount(b, "editor");
  editorId = colleague.id;
  owner = await signedInComputer(b, showrunner.email);
  editor = await signedInComputer(b, colleague.email);
  // The home list's hosted side, built on the editor's computer.
  hostedHome = await import("./hostedHome");
  homeCloud = await import("./homeCloud");
});

afterAll(async () => {
  stopComputers(owner, editor);
  await b?.stop().catch(() => {});
});

it("moves an episode purged online to the editor's trash on this computer", async () => {
  const rpc = owner.cloud.backendClient()!;
  const seasonId = (await rpc.rpc("create_season", { p_series: null, p_series_name: "Ebb", p_number: 1 })).data;
  const kept = (await rpc.rpc("add_episode", { p_season: seasonId, p_doc: {}, p_number: 1 })).data as string;
  await hook(b, "members", { projectId: kept, userId: editorId, role: "editor" });
  const localId = await editor.cloud.openCloudProduction(kept);

  const trashed: string[] = [];
  const deps = hostedHome.hostedHomeDeps(async (id) => void trashed.push(id));
  // Scheduled only: the episode is still online, and stays here.
  await owner.cloud.requestSeasonDeletion(seasonId);
  expect((await homeCloud.reloadHomeCloud(deps, await editor.store.listProductions())).removed).toEqual([]);
  expect(trashed).toEqual([]);

  await hook(b, "purge", { now: new Date(Date.now() + 15 * 86400_000).toISOString() });
  const result = await homeCloud.reloadHomeCloud(deps, await editor.store.listProductions());
  expect(trashed).toEqual([localId]);
  expect(result.removed).toEqual(["Episode 1"]);
  expect((await editor.cloud.loadCloudLink(localId))?.projectId).toBeUndefined();
});
