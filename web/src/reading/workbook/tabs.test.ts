import { describe, expect, it } from "vitest";
import { utils, write } from "@e965/xlsx";
import { readWorkbookTabs, workbookLimits, workbookTexts } from "./tabs";
import { deflatedSpaces, zipOfOne } from "./testZip";

function book(sheets: Record<string, unknown[][]> | [string, unknown[][]][]): Uint8Array {
  const wb = utils.book_new();
  for (const [name, rows] of Array.isArray(sheets) ? sheets : Object.entries(sheets))
    utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), name);
  return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
}

describe("readWorkbookTabs", () => {
  it("reads every sheet in order as text rows, blank rows left out, formatted values", async () => {
    const tabs = await readWorkbookTabs(
      book({
        Crew: [["Position", "Name", "Day rate"], ["Gaffer", "Mary Jones", 650], [], ["Key Grip", null, true]],
        Notes: [["Bring water"]],
      }),
    );
    expect(tabs).toEqual([
      {
        name: "Crew",
        rows: [
          ["Position", "Name", "Day rate"],
          ["Gaffer", "Mary Jones", "650"],
          ["Key Grip", "", "TRUE"],
        ],
      },
      { name: "Notes", rows: [["Bring water"]] },
    ]);
  });

  it("refuses a ZIP that unpacks past the limit, whatever its headers claim", async () => {
    const spaces = await deflatedSpaces(workbookLimits.unpacked + (1 << 20));
    const claims = [
      [workbookLimits.unpacked + (1 << 20), workbookTexts.unpacksTooLarge],
      [1000, workbookTexts.damaged],
    ] as const;
    for (const [claimed, text] of claims) {
      await expect(readWorkbookTabs(zipOfOne("xl/worksheets/sheet1.xml", spaces, claimed))).rejects.toThrow(text);
    }
  }, 60000);

  it.each([
    ["a file past the size limit", () => new Uint8Array(workbookLimits.bytes + 1), workbookTexts.tooLarge],
    ["a ZIP whose directory is cut off", () => book({ A: [["x"]] }).slice(0, -30), workbookTexts.damaged],
    [
      "a sheet past the row limit",
      () => book({ Big: Array.from({ length: workbookLimits.rows + 1 }, (_, i) => [`Name ${i}`]) }),
      workbookTexts.tooManyRows("Big"),
    ],
  ])(
    "refuses %s with its text",
    async (_, bytes, text) => {
      await expect(readWorkbookTabs(bytes())).rejects.toThrow(text);
    },
    60000,
  );

  it("keeps prototype keys in sheet names and cells as plain text", async () => {
    const tabs = await readWorkbookTabs(
      book([
        [
          "__proto__",
          [
            ["__proto__", "constructor"],
            ["polluted", "yes"],
          ],
        ],
        ["toString", [["x"]]],
      ]),
    );
    expect(tabs.map((t) => t.name)).toEqual(["__proto__", "toString"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(Object.prototype)).toEqual([]);
  });
});
