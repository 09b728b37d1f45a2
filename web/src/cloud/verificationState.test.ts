// A credit's verification state and its status line, on an evening in Los
// Angeles when UTC is already on the next day; the dates, buttons, answers and
// the Send's split by address.
process.env.TZ = "America/Los_Angeles";

import {
  canAskAgain,
  replyByRange,
  shortDate,
  showsVerifyMark,
  verificationStateFor,
  verifyAnswer,
  verifyButton,
  verifyButtonLabel,
  verifyStatusLine,
  type CreditVerification,
  type VerifiedCredit,
} from "./verificationState";
import { askableCredits, isEmailLike, splitByAddress, verifiableCredits } from "./verificationCredits";
import type { Roll } from "../model/roll";

// Mar 9, 19:30 in Los Angeles; Mar 10 in UTC.
const now = new Date("2026-03-10T03:30:00Z");

const credit: VerifiedCredit = { projectId: "p1", blockId: "b1", rowId: "r1", name: "Ada Moss", role: "Editor" };

function ask(over: Partial<CreditVerification> = {}): CreditVerification {
  return {
    id: "v1",
    projectId: "p1",
    seasonId: null,
    blockId: "b1",
    rowId: "r1",
    email: "ada@example.test",
    askedName: "Ada Moss",
    askedRole: "Editor",
    replyBy: null,
    expiresAt: "2026-04-01T00:00:00Z",
    status: "waiting",
    answeredName: null,
    comment: null,
    answeredAt: null,
    askedBy: "u1",
    askedByName: "Pat",
    askedAt: "2026-03-02T18:00:00Z",
    ...over,
  };
}

const answered = "2026-03-05T02:00:00Z"; // Mar 4 in Los Angeles

describe("a credit's state and status line", () => {
  const cases: [string, Partial<CreditVerification>, Partial<VerifiedCredit>, string | null, string | null][] = [
    ["waiting", {}, {}, "waiting", "Waiting on ada@example.test since Mar 2"],
    [
      "waiting with a deadline today here",
      { replyBy: "2026-03-09" },
      {},
      "waiting",
      "Waiting on ada@example.test since Mar 2, reply by Mar 9",
    ],
    ["waiting without an address", { email: null }, {}, "waiting", "Waiting on them since Mar 2"],
    ["overdue", { replyBy: "2026-03-08" }, {}, "overdue", "No answer yet. Reply by Mar 8 has passed"],
    [
      "expired",
      { expiresAt: "2026-03-10T03:00:00Z", replyBy: "2026-03-01" },
      {},
      "expired",
      "No answer. The link sent Mar 2 has expired",
    ],
    [
      "verified, names compared ignoring case and blanks",
      { status: "verified", answeredAt: answered },
      { name: "  ada MOSS " },
      "verified",
      "Verified by Ada Moss, Mar 4",
    ],
    [
      "verified, then renamed",
      { status: "verified", answeredAt: answered },
      { name: "Ada Mass" },
      "changed",
      'Verified as "Ada Moss" before the name was changed',
    ],
    [
      "corrected, not carried yet",
      { status: "corrected", answeredName: "Ada Moß", answeredAt: answered },
      {},
      "corrected",
      'They asked for "Ada Moß", Mar 4',
    ],
    [
      "corrected and carried",
      { status: "corrected", answeredName: "Ada Moß", answeredAt: answered },
      { name: "Ada Moß" },
      "settled",
      "Verified by Ada Moß, who fixed the spelling, Mar 4",
    ],
    [
      "corrected, then renamed again",
      { status: "corrected", answeredName: "Ada Moß", answeredAt: answered },
      { name: "A. Moss" },
      "changed",
      'They asked for "Ada Moß" in place of "Ada Moss", Mar 4',
    ],
    [
      "not them",
      { status: "not_them", answeredAt: answered },
      {},
      "not_them",
      "ada@example.test said this is not them",
    ],
    [
      "not them, no address",
      { status: "not_them", email: null },
      {},
      "not_them",
      "The address asked said this is not them",
    ],
    ["another row of this production", { rowId: "r2" }, {}, null, null],
  ];
  it.each(cases)("%s", (_, over, who, state, line) => {
    const found = verificationStateFor([ask(over)], { ...credit, ...who }, now);
    expect(found?.state ?? null).toBe(state);
    expect(found ? verifyStatusLine(found) : null).toBe(line);
  });

  it("finds asks in other episodes of the season by role and name, and corrections by the answered name", () => {
    const elsewhere = { projectId: "p2", seasonId: "s1", blockId: "x", rowId: "y" };
    const byRole = [ask({ ...elsewhere, status: "verified" })];
    expect(verificationStateFor(byRole, credit, now)?.state).toBe("verified");
    expect(verificationStateFor(byRole, { ...credit, role: "Writer" }, now)).toBeNull();
    expect(verificationStateFor([ask({ ...elsewhere, seasonId: null })], credit, now)).toBeNull();
    // the correction made in another episode marks this one's corrected name as settled
    const fixed = [ask({ ...elsewhere, status: "corrected", askedName: "Ada Mos", answeredName: "Ada Moss" })];
    expect(verificationStateFor(fixed, credit, now)?.state).toBe("settled");
    // the first matching ask of the list wins
    const two = [ask({ status: "verified" }), ask({ id: "v2" })];
    expect(verificationStateFor(two, credit, now)?.v.id).toBe("v1");
  });
});

describe("marks, buttons and answers", () => {
  it.each([
    ["waiting", true, true, "Verify again"],
    ["overdue", true, true, "Verify again"],
    ["expired", false, true, "Verify"],
    ["verified", true, false, "Verified"],
    ["settled", true, false, "Verified"],
    ["changed", false, true, "Verify"],
    ["corrected", true, true, "Verify again"],
    ["not_them", false, true, "Verify"],
  ] as const)("%s", (state, mark, again, label) => {
    expect([showsVerifyMark(state), canAskAgain(state), verifyButtonLabel(state)]).toEqual([mark, again, label]);
  });

  it("builds a row's button from the editor's lookup", () => {
    const asked: string[] = [];
    const found = verificationStateFor([ask({ status: "verified" })], credit, now);
    const verify = { found: (id: string) => (id === "r1" ? found : null), onVerify: (id: string) => asked.push(id) };
    expect(verifyButton(null, "r1")).toBeNull();
    expect(verifyButton(verify, "r1")).toMatchObject({ status: "verified", label: "Verified", enabled: false });
    const fresh = verifyButton(verify, "r9")!;
    expect(fresh).toMatchObject({ status: null, label: "Verify", enabled: true });
    fresh.onVerify();
    expect(asked).toEqual(["r9"]);
  });

  it("reads the person's answer", () => {
    const answerOf = (over: Partial<CreditVerification>, name = credit.name) =>
      verifyAnswer(verificationStateFor([ask({ answeredAt: answered, ...over })], { ...credit, name }, now)!);
    expect(answerOf({})).toBeNull();
    expect(answerOf({ status: "verified", comment: "  thanks " })).toMatchObject({
      by: "Ada Moss",
      verdict: "Confirmed",
      note: "thanks",
      change: null,
      unmade: false,
    });
    expect(answerOf({ status: "verified", comment: "  " }, "Other")).toMatchObject({
      verdict: "Confirmed before the name was changed",
      note: null,
    });
    const fix = { status: "corrected" as const, answeredName: "Ada Moß" };
    expect(answerOf(fix)).toMatchObject({
      by: "Ada Moß",
      verdict: "Asked for a change",
      change: { from: "Ada Moss", to: "Ada Moß" },
      unmade: false,
    });
    expect(answerOf(fix, "Ada Moß")).toMatchObject({ verdict: "Asked for a change, now made", unmade: false });
    expect(answerOf(fix, "Other")).toMatchObject({ verdict: "Asked for a change to an earlier name", unmade: true });
    expect(answerOf({ status: "corrected" })).toMatchObject({ by: "Ada Moss", change: null });
    expect(answerOf({ status: "not_them", email: null })).toMatchObject({
      by: "The address asked",
      verdict: "Said this is not them",
    });
  });
});

describe("dates", () => {
  it("reads a bare date at local noon and a time as it stands", () => {
    expect(shortDate("2026-03-04")).toBe("Mar 4");
    expect(shortDate("2026-03-05T02:00:00Z")).toBe("Mar 4");
    expect(shortDate("not a date")).toBe("");
    expect(shortDate("")).toBe("");
  });

  it("starts the answer-by range at the UTC date in a Los Angeles evening and ends it 30 days later", () => {
    expect(replyByRange(now)).toEqual({ min: "2026-03-10", max: "2026-04-08" });
    expect(replyByRange(new Date("2026-03-10T20:00:00Z"))).toEqual({ min: "2026-03-10", max: "2026-04-09" });
  });
});

describe("what a Send asks", () => {
  it("sends one ask per address and keeps the rest for the next Send", () => {
    const items = [
      { id: 1, email: "Crew@Example.test " },
      { id: 2, email: "crew@example.test" },
      { id: 3, email: "not an address" },
      { id: 4, email: "solo@example.test" },
      { id: 5, email: " CREW@example.test" },
      { id: 6, email: "nodot@example" },
    ];
    const { send, later } = splitByAddress(items);
    expect(send.map((i) => [i.id, i.email])).toEqual([
      [1, "crew@example.test"],
      [4, "solo@example.test"],
    ]);
    expect(later.map((i) => i.id)).toEqual([2, 5]);
  });

  it.each([
    ["a@b.c", true],
    ["a b@c.d", false],
    ["ab.c@d", false],
    ["@b.c", true],
    ["", false],
  ])("%s is e-mail-like: %s", (text, like) => expect(isEmailLike(text)).toBe(like));

  it("holds credits back for what they are and counts the verified ones", () => {
    const roll = {
      blocks: [
        {
          id: "cast",
          type: "pairs",
          heading: "Cast",
          rows: [
            { id: "a", role: "Lead", name: "Ada Moss" },
            { id: "b", role: "Friend", name: "Name" },
            { id: "c", role: "Foe", name: "Cy Lee" },
            { id: "d", role: "Guard", name: "Dee Ray" },
          ],
        },
        {
          id: "crew",
          type: "names",
          heading: "",
          rows: [
            { id: "e", name: "Eve Dunn" },
            { id: "f", name: "Fay Oto" },
            { id: "g", name: "" },
          ],
        },
        { id: "t", type: "text", lines: ["Thanks"] },
      ],
      intake: { addresses: { "fay oto": ["fay@example.test"] } },
    } as unknown as Roll;
    const list = [
      ask({ id: "1", blockId: "cast", rowId: "a", askedName: "Ada Moss", askedRole: "Lead", status: "verified" }),
      ask({ id: "2", blockId: "cast", rowId: "c", askedName: "Cy Lee", askedRole: "Foe", email: "cy@example.test" }),
      ask({
        id: "3",
        blockId: "cast",
        rowId: "d",
        askedName: "Dee Ray",
        askedRole: "Guard",
        status: "not_them",
        email: "wrong@example.test",
      }),
    ];
    const credits = verifiableCredits(roll, "p1", list, now);
    expect(credits.map((c) => [c.rowId, c.blockLabel, c.role])).toEqual([
      ["a", "Cast", "Lead"],
      ["b", "Cast", "Friend"],
      ["c", "Cast", "Foe"],
      ["d", "Cast", "Guard"],
      ["e", "Name list", ""],
      ["f", "Name list", ""],
      ["g", "Name list", ""],
    ]);
    const all = askableCredits(credits, null);
    expect(all.items.map((c) => [c.rowId, c.held, c.addresses])).toEqual([
      ["c", "asked", ["cy@example.test"]],
      ["d", "not-them", []],
      ["e", "no-address", []],
      ["f", null, ["fay@example.test"]],
    ]);
    expect(all.verified).toBe(1);
    expect(askableCredits(credits, "crew")).toMatchObject({ verified: 0, items: [{ rowId: "e" }, { rowId: "f" }] });
  });
});
