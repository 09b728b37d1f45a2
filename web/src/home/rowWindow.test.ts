import { describe, expect, it } from "vitest";
import { rowWindow } from "./rowWindow";

describe("drawn rows", () => {
  it.each([
    ["at the top, the list below the band", 0, 730, 450, 1000, { start: 0, end: 11 }],
    ["scrolled into the list", 6400, 730, 450, 1000, { start: 86, end: 111 }],
    ["at the end", 64000, 730, 450, 1000, { start: 986, end: 1000 }],
    ["a short list", 0, 730, 100, 3, { start: 0, end: 3 }],
    ["an empty list", 0, 730, 100, 0, { start: 0, end: 0 }],
    ["the list just below the view: only the overscan", 0, 300, 2000, 50, { start: 0, end: 6 }],
  ])("%s", (_, scrollTop, height, listTop, count, range) => {
    expect(rowWindow(scrollTop, height, listTop, count)).toEqual(range);
  });
});
