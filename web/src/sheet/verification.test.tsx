// @vitest-environment jsdom
// What the editor's screens read from the verifications: why a credit or a
// section cannot be asked, the reply texts, the sheet menu's entries, where the
// reply pop-over goes, and the section dialog's keyboard.
import { act } from "react";
import type { CreditVerification } from "../cloud";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model";
import { sheetCells, sheetRows } from "./model";
import { sheetMenu } from "./sheetMenu";
import { mount } from "../ui/testRender";
import { VerifySectionDialog } from "../ui/verify/VerifySectionDialog";
import { replyPlace } from "../ui/verify/VerifyMark";
import {
  alreadyVerified,
  makeVerifyHandle,
  makeVerifyMarks,
  noNameYet,
  readReplyLabel,
  replyHint,
} from "../ui/verify/verifyHandle";

const now = new Date("2026-03-10T18:00:00Z");

function roll(): Roll {
  const blocks: Block[] = [
    {
      id: "cam",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "r1", role: "Gaffer", name: "Ada Moss" },
        { id: "r2", role: "Grip", name: "Bo Park" },
        { id: "r3", role: "Best Boy", name: "" },
        { id: "r4", role: "Loader", name: "Cy Lee" },
      ],
    },
    { id: "card", type: "card", heading: "", label: "Directed by", lines: ["Zoë"] },
  ];
  return { ...blankRoll(newDefaultRollConfig()), blocks };
}

function ask(over: Partial<CreditVerification>): CreditVerification {
  return {
    id: "v",
    projectId: "h1",
    seasonId: null,
    blockId: "cam",
    rowId: "r1",
    email: "ada@example.test",
    askedName: "Ada Moss",
    askedRole: "Gaffer",
    replyBy: null,
    expiresAt: "2026-04-01T00:00:00Z",
    status: "waiting",
    answeredName: null,
    comment: null,
    answeredAt: null,
    askedBy: null,
    askedByName: null,
    askedAt: "2026-03-02T10:00:00Z",
    ...over,
  };
}

const list = [
  ask({ id: "v1", status: "verified", comment: "  Spelt right  ", answeredAt: "2026-03-04T12:00:00Z" }),
  ask({
    id: "v2",
    rowId: "r2",
    askedName: "Bo Park",
    askedRole: "Grip",
    status: "corrected",
    answeredName: "Bo Parker",
    answeredAt: "2026-03-05T12:00:00Z",
  }),
];

function handle(over: { hostedId?: string | null; signedIn?: boolean } = {}) {
  const asked: string[] = [];
  const hostedId = over.hostedId === undefined ? "h1" : over.hostedId;
  const h = makeVerifyHandle({
    roll: roll(),
    hostedId,
    signedIn: over.signedIn ?? true,
    marks: makeVerifyMarks(list, hostedId, now),
    askCredit: (c) => asked.push(`credit ${c.rowId}`),
    askSection: (id) => asked.push(`section ${id}`),
  });
  return { h, asked };
}

describe("the verification handle", () => {
  it("says why a credit or a section cannot be asked, and asks only what may be", () => {
    const { h, asked } = handle();
    expect([h.askBlocked("r1"), h.askBlocked("r2"), h.askBlocked("r3"), h.askBlocked("r4")]).toEqual([
      alreadyVerified,
      null,
      noNameYet,
      null,
    ]);
    h.ask("r1");
    h.ask("r3");
    h.ask("r4");
    h.askSection("cam");
    expect(asked).toEqual(["credit r4", "section cam"]);
    expect(handle({ signedIn: false }).h.sectionBlocked).toBe("Sign in to verify credits.");
    expect(handle({ hostedId: null }).h.sectionBlocked).toBe("This production is not online yet.");
    // without a hosted production nothing is marked
    expect(handle({ hostedId: null }).h.found("r1")).toBeNull();
  });

  it("names the reply: a note, another spelling, or nothing to read", () => {
    const { h } = handle();
    const rows = ["r1", "r2", "r4"].map((id) => h.found(id));
    expect(rows.map((v) => v?.state ?? null)).toEqual(["verified", "corrected", null]);
    expect(rows.map(replyHint)).toEqual(["Ada Moss left a note", "Bo Parker asked for another spelling", null]);
    expect(rows.map(readReplyLabel)).toEqual(["Read Ada Moss's note", "Read Bo Parker's answer", null]);
  });

  it("puts the sheet menu's verification and sources entries where they belong", () => {
    const { h } = handle();
    const rows = sheetRows(roll());
    const at = (key: string) => rows.findIndex((x) => x.key === key);
    const menu = (key: string, verify = h) =>
      sheetMenu({
        rows,
        cells: sheetCells(rows, true),
        r: at(key),
        c: 1,
        canEdit: true,
        selectedRows: [],
        cut: null,
        words: null,
        suggest: () => [],
        sections: [{ id: "cam", type: "pairs", heading: "CAMERA" }],
        verify,
        sources: true,
      });
    const labels = (key: string) => menu(key).map((e) => e.label);
    expect(labels("cam:r1").slice(3, 7)).toEqual([
      "Verified by Ada Moss, Mar 4",
      "Verified",
      "Read Ada Moss's note",
      "Sources",
    ]);
    const verified = menu("cam:r1").find((e) => e.label === "Verified")!;
    expect([verified.disabled, verified.title]).toEqual([true, alreadyVerified]);
    expect(labels("cam:r2")).toContain("Verify again");
    const unnamed = menu("cam:r3").find((e) => e.label === "Verify")!;
    expect([unnamed.disabled, unnamed.title]).toEqual([true, noNameYet]);
    expect(labels("c:card")).toEqual(["Sources", "Delete card"]);
    const signedOut = handle({ signedIn: false }).h;
    const section = menu("s:cam", signedOut).find((e) => e.label === "Verify section")!;
    expect([section.disabled, section.title]).toEqual([true, "Sign in to verify credits."]);
  });
});

describe("the reply pop-over's place", () => {
  const win = { width: 1000, height: 800 };
  it.each([
    ["beside the anchor", { left: 100, top: 100, right: 120, bottom: 116 }, 200, { left: 126, top: 100 }],
    ["moved inside the right edge", { left: 900, top: 100, right: 920, bottom: 116 }, 200, { left: 694, top: 100 }],
    [
      "above when it would run off the bottom",
      { left: 100, top: 700, right: 120, bottom: 716 },
      200,
      { left: 126, top: 516 },
    ],
  ])("%s", (_, anchor, height, want) => {
    expect(replyPlace(anchor, height, win)).toEqual(want);
  });
});

describe("the section dialog's keyboard", () => {
  it("focuses the first address, and Escape in the date pop-over closes only the pop-over", async () => {
    let closed = 0;
    const m = mount(
      <VerifySectionDialog
        projectId="p1"
        cloudProjectId="h1"
        roll={roll()}
        blockId="cam"
        verifications={[]}
        onSent={() => {}}
        onClose={() => closed++}
        deps={{ send: async () => ({ mailed: true, url: "" }), contacts: null, inSeason: async () => false }}
      />,
    );
    await act(async () => {});
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Email address of Ada Moss");
    const deadline = document.querySelector<HTMLButtonElement>("button.date-pick")!;
    act(() => deadline.click());
    const pop = document.querySelector<HTMLElement>(".date-pick-pop")!;
    expect(pop).not.toBeNull();
    const inside = pop.querySelector<HTMLElement>("button") ?? pop;
    act(() => {
      inside.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(document.querySelector(".date-pick-pop")).toBeNull();
    expect(closed).toBe(0);
    act(() => {
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    });
    expect(closed).toBe(1);
    m.unmount();
  });
});
