import { describe, expect, it } from "vitest";
import {
  compactRelativeTime,
  creditsSummary,
  displayNameOf,
  formatLabel,
  initialsOf,
  linkMatches,
  longRelativeTime,
  relativeTime,
  resolutionLabel,
  seasonEpisodeLabel,
} from "./labels";

const now = Date.UTC(2026, 2, 20, 12, 0, 0);
const ago = (ms: number) => now - ms;
const min = 60_000;
const hour = 60 * min;
const day = 24 * hour;

describe("relative times", () => {
  it.each([
    [20_000, "just now", "just now", "just now"],
    [40_000, "1 minute ago", "just now", "just now"],
    [90_000, "2 minutes ago", "1m ago", "1 minute ago"],
    [59 * min, "59 minutes ago", "59m ago", "59 minutes ago"],
    [90 * min, "2 hours ago", "1h ago", "1 hour ago"],
    [23 * hour, "23 hours ago", "23h ago", "23 hours ago"],
    [30 * hour, "yesterday", "1d ago", "1 day ago"],
    [3 * day, "3 days ago", "3d ago", "3 days ago"],
    [10 * day, "Mar 10", "Mar 10", "March 10"],
  ])("%d ms ago", (ms, rounded, compact, long) => {
    expect(relativeTime(ago(ms), now)).toBe(rounded);
    expect(compactRelativeTime(ago(ms), now)).toBe(compact);
    expect(longRelativeTime(ago(ms), now)).toBe(long);
  });

  it("says never without a time", () => {
    expect(compactRelativeTime(null, now)).toBe("never");
    expect(longRelativeTime(undefined, now)).toBe("never");
  });
});

describe("names", () => {
  it.each([
    ["ada.lovelace@example.com", "ada.lovelace", "AL"],
    ["Grace Hopper", "Grace Hopper", "GH"],
    ["mo_farah-x", "mo_farah-x", "MF"],
    ["cher", "cher", "CH"],
    ["", "Someone", "?"],
  ])("%s", (who, display, initials) => {
    expect(displayNameOf(who)).toBe(display);
    expect(initialsOf(who)).toBe(initials);
  });

  it("falls back to the second name given", () => {
    expect(initialsOf("", "jo@x.org")).toBe("JO");
  });
});

describe("durations, resolutions and formats", () => {
  it.each([
    [4096, 1716, "4K"],
    [3840, 2160, "4K"],
    [1998, 1080, "2K"],
    [1920, 1080, "HD"],
    [1280, 720, "720"],
    [1080, 1920, "1080×1920"],
  ])("resolutionLabel(%d, %d) = %s", (w, h, label) => {
    expect(resolutionLabel(w, h)).toBe(label);
  });

  it("formats and summaries", () => {
    expect(formatLabel(4096, 1716, 24)).toBe("4K · 24p");
    expect(formatLabel(1920, 1080, 23.976)).toBe("HD · 23.98p");
    expect(creditsSummary(1)).toBe("1 credit");
    // The editor's runtime format, never minutes, seconds and frames.
    expect(creditsSummary(12, 90.5)).toBe("12 credits · 1:31");
    expect(seasonEpisodeLabel(2)).toBe("S2");
    expect(seasonEpisodeLabel(2, 5)).toBe("S2 E05");
  });

  it("a link matches only its project and its account", () => {
    const link = { projectId: "h1", account: "u1" };
    expect(linkMatches(link, "h1", "u1")).toBe(true);
    expect(linkMatches(link, "h2", "u1")).toBe(false);
    expect(linkMatches(link, "h1", "u2")).toBe(false);
    expect(linkMatches(link, "h1", null)).toBe(false);
    expect(linkMatches(null, "h1", "u1")).toBe(false);
  });
});
