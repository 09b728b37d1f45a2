// @vitest-environment jsdom
// Browser edits against the local backend: reading them with their authors,
// settling with holds, the refusals when the hosted copy or an edit moved on,
// and undo with its race against a browser write.
import { blankRoll, newRollConfig, type Roll } from "../model/roll";
import { hook, testAddress, testPassword, type TestBackend } from "./testBackend";
import { linkedProduction, signedInEditor, stopEditor, type SignedInEditor } from "./testComputer";

let editor: SignedInEditor;
let b: TestBackend;
let edits: typeof import("./browserEdits");
let reviewer: string;
let links: Map<string, string>;

function theRoll(): Roll {
  return {
    ...blankRoll(newRollConfig()),
    blocks: [
      {
        id: "cast",
        type: "pairs",
        heading: "CAST",
        rows: [
          { id: "r1", role: "Lead", name: "Ann Lee" },
          { id: "r2", role: "Friend", name: "Bo Park" },
        ],
      },
    ],
  };
}

async function production(localId: string) {
  const { id } = await linkedProduction(editor, localId, "Edits", theRoll());
  await hook(b, "members", { projectId: id, userId: reviewer, role: "reviewer" });
  return id;
}

const stage = (projectId: string, edit: Record<string, unknown>, as: string | null = reviewer) =>
  hook<{ id: string }>(b, "stage-edit", { projectId, edit, ...(as ? { as } : {}) }).then((r) => r.id);

beforeAll(async () => {
  editor = await signedInEditor("editor");
  ({ b, links } = editor);
  edits = await import("./browserEdits");
  reviewer = (await hook<{ id: string }>(b, "users", { email: testAddress("rita"), password: testPassword })).id;
  await b.sql("update public.profiles set display_name = '  Rita Reviewer ' where id = $1", [reviewer]);
});

afterAll(() => stopEditor(editor));

describe("preview and settle", () => {
  it("lists reviewers' and guests' edits, takes all but the held one, and keeps that one waiting online", async () => {
    const id = await production("p1");
    const rename = await stage(id, {
      block_id: "cast",
      row_id: "r1",
      field: "name",
      old_value: "Ann Lee",
      new_value: "Ann Leigh",
    });
    const role = await stage(id, {
      block_id: "cast",
      row_id: "r2",
      field: "role",
      old_value: "Friend",
      new_value: "Best Friend",
    });
    const added = await stage(id, {
      block_id: "cast",
      row_id: "r3",
      field: "name",
      old_value: "",
      new_value: "Cy Dee",
      after_row_id: "r2",
    });
    const guest = await stage(
      id,
      { block_id: "cast", field: "heading", old_value: "CAST", new_value: "THE CAST" },
      null,
    );

    const preview = (await edits.previewBrowserEdits("p1", theRoll()))!;
    expect(preview.edits.map((e) => e.id)).toEqual([rename, role, added, guest]);
    expect(preview.authors).toEqual({ [reviewer]: "Rita Reviewer" });
    expect(preview.held).toEqual([]);

    const settled = await edits.settleBrowserEdits("p1", theRoll(), preview.edits, [role]);
    expect(settled.empty).toBe(false);
    expect(new Set(settled.appliedIds)).toEqual(new Set([rename, added, guest]));
    expect(settled.heldIds).toEqual([role]);
    const cast = settled.roll.blocks[0] as { heading: string; rows: { role: string; name: string }[] };
    expect(cast.heading).toBe("THE CAST");
    expect(cast.rows.map((r) => `${r.role}|${r.name}`)).toEqual(["Lead|Ann Leigh", "Friend|Bo Park", "|Cy Dee"]);
    const events = (settled.roll.sources as { events: { id: string; byName?: string }[] }).events;
    expect(events.map((e) => [e.id, e.byName])).toEqual(expect.arrayContaining([[rename, "Rita Reviewer"]]));
    expect(JSON.parse(links.get("p1")!).appliedRev).toBe(1);

    const rows = await b.sql(
      "select id, applied_at is not null as applied, held_value from public.staged_edits where project_id = $1",
      [id],
    );
    expect(Object.fromEntries(rows.map((r) => [r.id, [r.applied, r.held_value]]))).toEqual({
      [rename]: [true, null],
      [role]: [false, "Best Friend"],
      [added]: [true, null],
      [guest]: [true, null],
    });

    const again = (await edits.previewBrowserEdits("p1", settled.roll))!;
    expect(again.edits.map((e) => e.id)).toEqual([role]);
    expect(again.held).toEqual([role]);

    // taking it now releases and applies it
    const taken = await edits.settleBrowserEdits("p1", settled.roll, again.edits, []);
    expect(taken.appliedIds).toEqual([role]);
    expect((await edits.previewBrowserEdits("p1", taken.roll))!.edits).toEqual([]);
  });

  it("is refused when another computer wrote the hosted copy", async () => {
    const id = await production("p2");
    await stage(id, { block_id: "cast", row_id: "r1", field: "name", old_value: "Ann Lee", new_value: "Ann" });
    const preview = (await edits.previewBrowserEdits("p2", theRoll()))!;
    await hook(b, "write-doc", { projectId: id, doc: theRoll() });
    await expect(edits.settleBrowserEdits("p2", theRoll(), preview.edits, [])).rejects.toMatchObject({
      name: "StaleDocument",
    });
    expect(
      await b.sql("select 1 from public.staged_edits where project_id = $1 and applied_at is null", [id]),
    ).toHaveLength(1);
  });

  it("is refused, naming the edit, when the browser changed it while it was shown", async () => {
    const id = await production("p3");
    const first = await stage(id, {
      block_id: "cast",
      row_id: "r1",
      field: "name",
      old_value: "Ann Lee",
      new_value: "Ann",
    });
    await stage(id, { block_id: "cast", row_id: "r2", field: "name", old_value: "Bo Park", new_value: "Bo" });
    const preview = (await edits.previewBrowserEdits("p3", theRoll()))!;
    await b.sql("update public.staged_edits set new_value = 'Annie' where id = $1", [first]);
    const err = await edits.settleBrowserEdits("p3", theRoll(), preview.edits, []).catch((e: unknown) => e);
    expect(err).toMatchObject({ name: "ChangedWhileReviewing", ids: [first] });
  });

  it("without a link or edits settles nothing", async () => {
    const none = await edits.settleBrowserEdits("unlinked", theRoll(), [], []);
    expect(none).toMatchObject({ empty: true, appliedIds: [] });
    expect(await edits.previewBrowserEdits("unlinked", theRoll())).toBeNull();
  });
});

describe("undo", () => {
  const settleOne = async (localId: string) => {
    const id = await production(localId);
    const edit = await stage(id, {
      block_id: "cast",
      row_id: "r1",
      field: "name",
      old_value: "Ann Lee",
      new_value: "Ann",
    });
    const preview = (await edits.previewBrowserEdits(localId, theRoll()))!;
    await edits.settleBrowserEdits(localId, theRoll(), preview.edits, []);
    return { id, edit };
  };

  it("reopens settled edits, and counts the cells the browser wrote again", async () => {
    const { id, edit } = await settleOne("u1");
    expect(await edits.unsettleBrowserEdits("u1", [edit])).toEqual({ skipped: 0 });
    const open = await b.sql("select id from public.staged_edits where project_id = $1 and applied_at is null", [id]);
    expect(open.map((r) => r.id)).toEqual([edit]);

    const preview = (await edits.previewBrowserEdits("u1", theRoll()))!;
    await edits.settleBrowserEdits("u1", theRoll(), preview.edits, []);
    await stage(id, { block_id: "cast", row_id: "r1", field: "name", old_value: "Ann", new_value: "Anna" });
    expect(await edits.unsettleBrowserEdits("u1", [edit])).toEqual({ skipped: 1 });
  });

  it("racing a browser write of the same cell asks to try again", async () => {
    const { id, edit } = await settleOne("u2");
    const race = await hook<{ ticket: string }>(b, "race-edit", {
      projectId: id,
      as: reviewer,
      edit: { block_id: "cast", row_id: "r1", field: "name", old_value: "Ann", new_value: "Annie" },
    });
    const undo = edits.unsettleBrowserEdits("u2", [edit]).catch((e: Error) => e);
    for (let i = 0; i < 200 && (await hook<{ waiting: number }>(b, "waiting")).waiting === 0; i++) {
      await new Promise((r) => setTimeout(r, 25));
    }
    await hook(b, "race-edit/commit", { ticket: race.ticket });
    expect(await undo).toMatchObject({ message: edits.undoRaceMessage });
  });
});
