// @vitest-environment jsdom
import { act, useReducer } from "react";
import { afterEach, expect, test } from "vitest";
import { historyStep, newHistory, type HistoryAction } from "../edit/history";
import { blankRoll, newDefaultRollConfig, type PairsBlock, type Roll } from "../model/roll";
import { mount, type Mounted } from "../ui/testRender";
import { addRows, editActions } from "./model";
import { useGatheredChanges } from "./gathered";

let mounted: Mounted | null = null;
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const start: Roll = {
  ...blankRoll(newDefaultRollConfig()),
  blocks: [{ id: "b", type: "pairs", heading: "CAMERA", rows: [{ id: "r1", role: "DP", name: "Jane" }] }],
};
const rowsOf = (roll: Roll) => (roll.blocks[0] as PairsBlock).rows.map((r) => `${r.role}:${r.name}`);

test("the changes of one turn land as one batch, each worked out on the roll the ones before it made", async () => {
  const sent: HistoryAction[] = [];
  let history = newHistory(start);
  let change: ReturnType<typeof useGatheredChanges>["change"] = () => {};
  function Sheet() {
    const [h, send] = useReducer(historyStep, start, newHistory);
    history = h;
    change = useGatheredChanges(h.present, (a) => {
      sent.push(a);
      send(a);
    }).change;
    return null;
  }
  mounted = mount(<Sheet />);
  await act(async () => {
    change((roll) => editActions(roll, [{ blockId: "b", rowId: "r1", field: "name", value: "Ann" }]));
    // Rows added from the edited roll keep the edit: they are laid among the rows as changed.
    change((roll) => addRows(roll, "b", "r1", [{ role: "Operator", name: "Al" }]).actions);
    change((roll) => editActions(roll, [{ blockId: "b", rowId: "r1", field: "role", value: "DoP" }]));
  });
  expect(sent.map((a) => a.type)).toEqual(["batch"]);
  expect(rowsOf(history.present)).toEqual(["DoP:Ann", "Operator:Al"]);
  expect(history.past).toHaveLength(1);
  await act(async () => change(() => []));
  expect(sent).toHaveLength(1);
});

test("the sheet shows what it made before the editor takes it in, and an undo back to the roll it was made over shows the undo", async () => {
  let history = newHistory(start);
  let shown: Roll = start;
  let change: ReturnType<typeof useGatheredChanges>["change"] = () => {};
  let send: (a: HistoryAction) => void = () => {};
  const held: HistoryAction[] = [];
  function Sheet() {
    const [h, dispatch] = useReducer(historyStep, start, newHistory);
    history = h;
    send = dispatch;
    // The editor takes the batch in later, when the test lets it.
    const gathered = useGatheredChanges(h.present, (a) => held.push(a));
    change = gathered.change;
    shown = gathered.shown;
    return null;
  }
  mounted = mount(<Sheet />);
  await act(async () =>
    change((roll) => editActions(roll, [{ blockId: "b", rowId: "r1", field: "name", value: "Ann" }])),
  );
  expect(rowsOf(history.present)).toEqual(["DP:Jane"]);
  expect(rowsOf(shown)).toEqual(["DP:Ann"]);
  await act(async () => send(held.shift()!));
  expect(rowsOf(shown)).toEqual(["DP:Ann"]);
  expect(shown).toBe(history.present);
  // The undo hands back the very roll the edit was made over.
  await act(async () => send({ type: "undo" }));
  expect(history.present).toBe(start);
  expect(rowsOf(shown)).toEqual(["DP:Jane"]);
  // And the next edit is worked out on it, not on the undone one.
  await act(async () =>
    change((roll) => editActions(roll, [{ blockId: "b", rowId: "r1", field: "role", value: "DoP" }])),
  );
  expect(rowsOf(shown)).toEqual(["DoP:Jane"]);
});
