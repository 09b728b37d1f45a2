import { describe, expect, it } from "vitest";
import { revisionAge, revisionLines } from "./historyModel";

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

  it("rows: a name over its age; an unnamed one its age over its block count", () => {
    expect(revisionLines({ revId: "a", savedAt: now - 120_000, label: "Picture lock", blocks: 9 }, now)).toEqual(["Picture lock", "2m ago"]);
    expect(revisionLines({ revId: "b", savedAt: now - 120_000, label: null, blocks: 9 }, now)).toEqual(["2m ago", "9 blocks"]);
  });
});
