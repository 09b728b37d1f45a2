import { describe, expect, it } from "vitest";
import { chipFor, staleText, staleTitle, type CloudState } from "./cloudTexts";

describe("the cloud chip", () => {
  const none = { pending: 0, held: 0 };
  it.each<[CloudState, { pending: number; held: number }, boolean, string | null, string | null]>([
    ["local-only", none, false, null, null],
    ["stale", none, false, "Newer copy on another computer", "Another computer wrote a newer copy of this production"],
    ["up-to-date", none, false, "Up to date", "This production matches the version your team is reviewing"],
    ["unpublished", none, false, "Local changes not published", "Publish a version to put these in front of your team"],
    ["signed-out", none, false, "Signed out", "Sign in from Review to sync"],
    ["offline", none, false, "Offline", "No connection. Local work is unaffected."],
    ["cloud-edits", { pending: 1, held: 0 }, false, "1 edit waiting", "See what the browser changed"],
    ["cloud-edits", { pending: 3, held: 2 }, false, "3 edits waiting · 2 held", "See what the browser changed"],
    ["cloud-edits", { pending: 0, held: 1 }, false, "1 held", "See what the browser changed"],
    ["cloud-edits", { pending: 3, held: 2 }, true, "Reading the changes", "See what the browser changed"],
  ])("%s %o (reading %s) reads %s", (state, counts, reading, text, title) => {
    const chip = chipFor(state, counts, reading);
    expect(chip?.text ?? null).toBe(text);
    expect(chip?.title ?? null).toBe(title);
    expect(chip?.opensReview ?? false).toBe(state === "cloud-edits");
  });

  it("the stale notice names no other system", () => {
    expect(`${staleTitle} ${staleText}`).not.toMatch(/Mac/);
    expect(staleText).toContain("nothing on this computer has been written over the newer copy");
  });
});
