// @vitest-environment jsdom
import { act, Profiler, useReducer, type ReactNode } from "react";
import { afterEach, expect, test } from "vitest";
import type { RollAction } from "../../edit/actionTypes";
import { reduceRoll } from "../../edit/actions";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../../model/roll";
import { click, mount, type Mounted } from "../../ui/testRender";
import { CreditsOutline } from "./creditsOutline";
import { rowRenderCount } from "./rowsEditor";
import { useRollHistory } from "../useRollHistory";

const pairs = (id: string, heading: string, n: number): Block => ({
  id,
  type: "pairs",
  heading,
  rows: Array.from({ length: n }, (_, i) => ({ id: `${id}r${i}`, role: `Role ${i}`, name: `Name ${i}` })),
});
const start: Roll = {
  ...blankRoll(newDefaultRollConfig()),
  blocks: [pairs("ba", "CAST", 6), pairs("bb", "CREW", 6), pairs("bc", "MUSIC", 6)],
};

// The editor hands the outline the same functions and card pages while they stay the same.
const noPages = {};
const onSelectBlock = () => {};
const choosePictures = async () => null;

let live: Roll = start;
let commits = 0;
const counted = (tree: ReactNode) => (
  <Profiler id="outline" onRender={() => commits++}>
    {tree}
  </Profiler>
);
const outline = (
  roll: Roll,
  dispatch: (a: RollAction) => void,
  latest?: ReturnType<typeof useRollHistory>["latest"],
) => (
  <CreditsOutline
    roll={roll}
    latest={latest}
    dispatch={dispatch}
    selectedBlockId={null}
    cardPages={noPages}
    onSelectBlock={onSelectBlock}
    choosePictures={choosePictures}
    modKey="Ctrl"
  />
);

// An outline on its own, keeping the newest roll itself.
function ReducerHost() {
  const [roll, dispatch] = useReducer((r: Roll, a: RollAction) => reduceRoll(r, a), start);
  live = roll;
  return counted(outline(roll, dispatch));
}

// As the editor holds it: the history sets the newest roll as each action comes.
function HistoryHost() {
  const { roll, dispatch, latest } = useRollHistory(start);
  live = roll;
  return counted(outline(roll, dispatch, latest));
}

let m: Mounted | null = null;
afterEach(() => {
  m?.unmount();
  m = null;
});

const section = (id: string) => m!.container.querySelector<HTMLElement>(`#blk-${id}`)!;
const names = (id: string) => [...section(id).querySelectorAll<HTMLInputElement>("input.pair-name")];
function type(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

test.each([
  ["on its own", ReducerHost, null],
  ["under the editor's history", HistoryHost, 1],
] as const)(
  "%s, typing a credit redraws its own row only, and every change still shows where it belongs",
  (_, Host, commitsPerKey) => {
    m = mount(<Host />);
    for (const id of ["ba", "bb", "bc"]) click(section(id).querySelector(".caret"));
    expect(names("bb")).toHaveLength(6);

    const before = rowRenderCount.value;
    const committed = commits;
    type(names("bb")[2], "Name 2x");
    // One pass draws the section and its row, not one for the list and another for the rows.
    if (commitsPerKey !== null) expect(commits - committed).toBe(commitsPerKey);
    // Strict mode draws a component twice; the other 17 rows are not drawn at all.
    expect(rowRenderCount.value - before).toBeLessThanOrEqual(2);
    expect(names("bb")[2].value).toBe("Name 2x");
    expect((live.blocks[1] as Extract<Block, { type: "pairs" }>).rows[2].name).toBe("Name 2x");

    // A row added elsewhere and a heading typed: changes beyond rows reach the list too.
    click(section("bc").querySelector(".addrow"));
    expect(names("bc")).toHaveLength(7);
    const heading = section("ba").querySelector<HTMLInputElement>('input[placeholder="Heading (e.g. CAST)"]')!;
    type(heading, "CAST AND CREW");
    expect(section("ba").querySelector(".bt-label")?.textContent).toContain("CAST AND CREW");
    // The typed name survived the redraws of the list around it.
    expect(names("bb")[2].value).toBe("Name 2x");
  },
);
