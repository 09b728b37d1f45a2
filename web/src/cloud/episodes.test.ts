// @vitest-environment jsdom
// A changed name in the other episodes of a season: where the hosted rolls
// (read through their open browser edits) still carry it, and the staged
// edits that fix it.
import { findNameInDoc, type OpenEdit } from "./episodes";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";

const doc = {
  blocks: [
    {
      id: "cast",
      type: "pairs",
      rows: [
        { id: "r1", role: "Nurse", name: "Ada Moss" },
        { id: "r2", role: "Ada Moss", name: "Kit" },
      ],
    },
    { id: "crew", type: "names", rows: [{ id: "n1", name: " Ada Moss " }] },
    { id: "song", type: "song", rows: [{ id: "s1", title: "Ada Moss" }] },
  ],
};

let n = 0;
const edit = (over: Partial<OpenEdit>): OpenEdit => ({
  id: `e${++n}`,
  block_id: "cast",
  row_id: "r1",
  field: "name",
  old_value: "Ada Moss",
  new_value: "",
  op: null,
  ...over,
});
const cells = (edits: OpenEdit[], name = "Ada Moss") =>
  findNameInDoc(doc, edits, name).map((m) => `${m.blockId}:${m.rowId}:${m.field}:${m.published}:${m.edit?.id ?? "-"}`);

describe("findNameInDoc", () => {
  it("finds the name in roles and names of pairs and names blocks, trimmed", () => {
    expect(cells([])).toEqual(["cast:r1:name:Ada Moss:-", "cast:r2:role:Ada Moss:-", "crew:n1:name: Ada Moss :-"]);
    expect(cells([], "  ")).toEqual([]);
    expect(findNameInDoc({ name: "no blocks" }, [], "Ada Moss")).toEqual([]);
  });

  it("reads each cell through its open edits", () => {
    const renamed = edit({ id: "renamed", new_value: "Ada Moss-Lee" });
    const typed = edit({ id: "typed", row_id: "r2", old_value: "Kit", new_value: "Ada Moss" });
    const rowGone = edit({ op: "delete", block_id: "crew", row_id: "n1", field: "__row" });
    const blockGone = edit({ op: "delete", block_id: "cast", row_id: null, field: "__block" });
    expect(cells([renamed, typed, rowGone])).toEqual(["cast:r2:role:Ada Moss:-", "cast:r2:name:Kit:typed"]);
    expect(cells([blockGone])).toEqual(["crew:n1:name: Ada Moss :-"]);
  });

  it("finds the name in rows the browser added, in pairs blocks and in the name field of names blocks", () => {
    const added = [
      edit({ id: "inNames", block_id: "crew", row_id: "n9", old_value: "", new_value: "Ada Moss" }),
      edit({
        id: "roleInNames",
        block_id: "crew",
        row_id: "n8",
        field: "role",
        old_value: null,
        new_value: "Ada Moss",
      }),
      edit({ id: "heading", block_id: "new", row_id: null, field: "heading", old_value: "", new_value: "EXTRAS" }),
      edit({ id: "inNewBlock", block_id: "new", row_id: "x1", field: "role", old_value: "", new_value: "Ada Moss" }),
      edit({ id: "inUnknown", block_id: "nowhere", row_id: "y1", old_value: "", new_value: "Ada Moss" }),
      edit({ id: "deleted", block_id: "crew", row_id: "n7", old_value: "", new_value: "Ada Moss" }),
      edit({ op: "delete", block_id: "crew", row_id: "n7", field: "__row" }),
    ];
    expect(cells(added).slice(3)).toEqual(["crew:n9:name:null:inNames", "new:x1:role:null:inNewBlock"]);
  });
});

describe("fixing a name in other episodes", () => {
  let b: TestBackend;
  let a: Computer;

  beforeAll(async () => {
    b = await startBackend();
    const email = testAddress("episodes");
    await hook(b, "users", { email, password: testPassword });
    a = await signedInComputer(b, email);
  });

  afterAll(async () => {
    stopComputers(a);
    await b?.stop().catch(() => {});
  });

  it("offers the episodes still saying the old name and stages the new one there", async () => {
    const c = a.cloud.backendClient()!;
    const season = (await c.rpc("create_season", { p_series: null, p_series_name: "Harbour", p_number: 1 })).data;
    const add = async (number: number, name: string) =>
      (
        await c.rpc("add_episode", {
          p_season: season,
          p_doc: { blocks: [{ ...doc.blocks[0], rows: [{ id: "r1", role: "Nurse", name }] }] },
          p_number: number,
        })
      ).data as string;
    const [here, still, typedThere, elsewhere] = [
      await add(1, "Ada Moss"),
      await add(2, "Ada Moss"),
      await add(3, "Kit"),
      await add(4, "Bo"),
    ];
    const typed = { block_id: "cast", row_id: "r1", field: "name", old_value: "Kit", new_value: "Ada Moss" };
    await hook(b, "stage-edit", { projectId: typedThere, edit: typed });

    const found = await a.cloud.episodesWithName(season, here, "Ada Moss");
    expect(found.map((e) => [e.id, e.episodeNumber])).toEqual([
      [still, 2],
      [typedThere, 3],
    ]);
    expect(found.some((e) => e.id === elsewhere)).toBe(false);

    await a.cloud.fixNameInEpisodes(found, "Ada Moss", " Ada Moss-Lee ");
    const open = await b.sql(
      "select project_id, old_value, new_value from public.staged_edits where applied_at is null order by project_id = $1 desc",
      [still],
    );
    expect(open.map((r) => [r.project_id, r.old_value, r.new_value])).toEqual([
      [still, "Ada Moss", "Ada Moss-Lee"],
      [typedThere, "Kit", "Ada Moss-Lee"],
    ]);
    expect(await a.cloud.episodesWithName(season, here, "Ada Moss")).toEqual([]);
  });
});
