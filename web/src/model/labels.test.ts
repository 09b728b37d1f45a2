import { describe, expect, it } from "vitest";
import { clipQuoted, clipText, creditTotal, formatRuntime } from "./labels";
import type { Block } from "./roll";

describe("the numbers every screen shares", () => {
  it("counts named credits of lists and titled cards, never stand-ins, blanks or songs", () => {
    const blocks = [
      {
        id: "a",
        type: "pairs",
        heading: "",
        rows: [
          { id: "1", role: "Gaffer", name: "Ann" },
          { id: "2", role: "Grip", name: " " },
          { id: "3", role: "Role", name: "Name" },
        ],
      },
      {
        id: "b",
        type: "names",
        heading: "",
        rows: [
          { id: "4", name: "Bo" },
          { id: "5", name: "New name" },
        ],
      },
      { id: "c", type: "card", heading: "", label: "Directed by", lines: ["Cy", ""] },
      { id: "d", type: "card", heading: "", label: "", lines: ["A TITLE"] },
      { id: "e", type: "song", heading: "", rows: [{ id: "6", title: "Song", details: "" }] },
    ] as unknown as Block[];
    expect(creditTotal({ blocks })).toBe(3);
  });

  it("writes a runtime as minutes and seconds, rounded, the same on home, editor and export", () => {
    expect([35.75, 35.4, 3725, 0].map(formatRuntime)).toEqual(["0:36", "0:35", "1:02:05", "0:00"]);
  });
});

describe("long texts in messages", () => {
  it("cuts a long text at a word with an ellipsis", () => {
    expect(clipText("short")).toBe("short");
    const long = clipText("word ".repeat(100));
    expect(long.length).toBeLessThanOrEqual(80);
    expect(long.endsWith("word…")).toBe(true);
    expect(clipText("x".repeat(5000))).toBe(`${"x".repeat(79)}…`);
  });

  it("shortens a quoted 5,000-character name and keeps the rest of the message", () => {
    const message = `“${"A".repeat(5000)}” is credited twice.`;
    const clipped = clipQuoted(message);
    expect(clipped.length).toBeLessThan(120);
    expect(clipped.endsWith("…” is credited twice.")).toBe(true);
    expect(clipQuoted("Plain message.")).toBe("Plain message.");
  });
});
