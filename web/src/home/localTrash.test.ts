// The trash's dates against the productions still stored: what is deleted for
// good, what the record keeps, and when it needs no writing at all.
import { expect, test } from "vitest";
import { sweepTrash } from "./localTrash";

const now = 1_000_000;

test("deletes what is due and still stored, and keeps only what waits and is stored", () => {
  const trash = new Map([
    ["due", now - 1],
    ["today", now],
    ["later", now + 1],
    ["gone", now + 5],
    ["gone-due", now - 5],
  ]);
  const sweep = sweepTrash(trash, new Set(["due", "today", "later", "unrelated"]), now);
  expect(sweep.due).toEqual(["due", "today"]);
  expect([...sweep.kept!]).toEqual([["later", now + 1]]);
});

test("a record with nothing due and nothing gone stays as it is", () => {
  const trash = new Map([
    ["a", now + 1],
    ["b", now + 2],
  ]);
  expect(sweepTrash(trash, new Set(["a", "b"]), now)).toEqual({ due: [], kept: null });
  expect(sweepTrash(new Map(), new Set(["a"]), now)).toEqual({ due: [], kept: null });
});
