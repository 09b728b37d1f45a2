// @vitest-environment jsdom
// The review half of the sync handle against the local backend: reading the
// edits, taking them into the roll (pushed once), and undoing that while the
// browser has written one of the cells again.
import { act, useState } from "react";
import type { BrowserEdits } from "../../cloud/useBrowserEdits";
import { blankRoll, newRollConfig, type Roll } from "../../model/roll";
import { hook } from "../../cloud/testBackend";
import { linkedProduction, signedInEditor, stopEditor, type SignedInEditor } from "../../cloud/testComputer";
import { mount } from "../testRender";

let editor: SignedInEditor;
let useBrowserEdits: typeof import("../../cloud/useBrowserEdits").useBrowserEdits;

const start: Roll = {
  ...blankRoll(newRollConfig()),
  blocks: [{ id: "cast", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "Lead", name: "Ann Lee" }] }],
};

beforeAll(async () => {
  editor = await signedInEditor("undo");
  ({ useBrowserEdits } = await import("../../cloud/useBrowserEdits"));
});

afterAll(() => stopEditor(editor));

async function until(probe: () => boolean) {
  for (let i = 0; i < 400 && !probe(); i++) await act(() => new Promise((r) => setTimeout(r, 10)));
  expect(probe()).toBe(true);
}

it("takes the browser's edit into the roll, and undoing it keeps a cell the browser wrote again", async () => {
  const { id } = await linkedProduction(editor, "local", "Undo", start);
  const edit = { block_id: "cast", row_id: "r1", field: "name", old_value: "Ann Lee", new_value: "Ann Leigh" };
  await hook(editor.b, "stage-edit", { projectId: id, edit });

  const pushed: Roll[] = [];
  let handle!: BrowserEdits;
  let roll = start;
  function Host() {
    const [r, setRoll] = useState(start);
    roll = r;
    handle = useBrowserEdits("local", r, {
      replaceRoll: setRoll,
      pushRoll: async (next) => void pushed.push(next),
      refresh: () => {},
      checkStale: async () => false,
    });
    return null;
  }
  const view = mount(<Host />);
  try {
    await act(() => handle.review());
    await until(() => handle.preview?.edits.length === 1);

    await act(() => handle.commit([]));
    await until(() => handle.lastPull !== null);
    const name = (r: Roll) => (r.blocks[0] as { rows: { name: string }[] }).rows[0].name;
    expect(name(roll)).toBe("Ann Leigh");
    expect(pushed.map(name)).toEqual(["Ann Leigh"]);
    expect(handle.preview).toBeNull();
    expect(handle.canUndoPull).toBe(true);
    expect(handle.lastPull!.summary.updated).toBe(1);

    await hook(editor.b, "stage-edit", { projectId: id, edit: { ...edit, old_value: "Ann Leigh", new_value: "Anna" } });
    await act(() => handle.undoPull());
    await until(() => handle.lastPull === null);
    expect(roll).toBe(start);
    expect(handle.undoMessage).toBe("Undone. 1 cell edited again in the browser keeps its newer edit.");
    expect(handle.canUndoPull).toBe(false);
  } finally {
    view.unmount();
  }
});
