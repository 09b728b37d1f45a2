import { describe, expect, it } from "vitest";
import { restoredNote, revisionAge, revisionLines } from "./historyModel";

describe("version history texts", () => {
  const now = new Date(2024, 4, 10, 15, 30).getTime();
  it.each([
    ["none", 0, ""],
    ["a few seconds", now - 5_000, "just now"],
    ["in the future", now + 60_000, "just now"],
    ["59 s", now - 59_999, "just now"],
    ["minutes", now - 5 * 60_000, "5m ago"],
    ["hours", now - 3 * 3_600_000 - 1, "3h ago"],
    ["a day", new Date(2024, 4, 9, 9, 5).getTime(), "May 9, 9:05"],
  ])("%s", (_n, stamp, want) => {
    expect(revisionAge(stamp, now)).toBe(want);
  });

  it("rows: a name over its age; an unnamed one its age over what changed, else its block count", () => {
    const rev = { revId: "a", savedAt: now - 120_000, label: null, blocks: 9, note: null };
    expect(revisionLines({ ...rev, label: "Picture lock" }, now)).toEqual(["Picture lock", "2m ago"]);
    expect(revisionLines({ ...rev, note: "CAMERA changed · 20 credits" }, now)).toEqual([
      "2m ago",
      "CAMERA changed · 20 credits",
    ]);
    expect(revisionLines(rev, now)).toEqual(["2m ago", "9 blocks"]);
  });

  it("a restore's version names the version that came back", () => {
    const rev = { revId: "a", savedAt: new Date(2024, 4, 10, 9, 5).getTime(), label: null, blocks: 9, note: null };
    expect(restoredNote(rev, now)).toBe("Restored the version of 9:05");
    expect(restoredNote({ ...rev, savedAt: new Date(2024, 4, 2, 18, 40).getTime() }, now)).toBe(
      "Restored the version of May 2, 18:40",
    );
    expect(restoredNote({ ...rev, label: "Picture lock" }, now)).toBe("Restored “Picture lock”");
  });
});
