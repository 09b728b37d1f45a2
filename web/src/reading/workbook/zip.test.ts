import { describe, expect, it } from "vitest";
import { utils, write } from "@e965/xlsx";
import { readFailureTexts } from "../readFailures";
import { craftZip, deflated, deflatedSpaces, type CraftedPart } from "./testZip";
import { countElements, readWorkbookTabs, workbookLimits, workbookTexts } from "./tabs";
import { unpackZip } from "./zip";

const limits = { unpacked: workbookLimits.unpacked, parts: workbookLimits.parts };
const texts = {
  damaged: workbookTexts.damaged,
  unpacksTooLarge: workbookTexts.unpacksTooLarge,
  password: readFailureTexts.password,
};

function bookBytes(rows: unknown[][]): Uint8Array {
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), "Crew");
  return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
}

/** A real workbook's parts, each deflated again so every header can be crafted. */
async function workbookParts(
  rows: unknown[][] = [
    ["Position", "Name"],
    ["Gaffer", "Mary Jones"],
  ],
): Promise<CraftedPart[]> {
  const parts = await unpackZip(bookBytes(rows), limits, texts);
  return Promise.all(
    parts.map(async (p) => ({ name: p.name, stored: await deflated(p.data), method: 8, size: p.data.length })),
  );
}

const crew = [
  {
    name: "Crew",
    rows: [
      ["Position", "Name"],
      ["Gaffer", "Mary Jones"],
    ],
  },
];

/** Changes one part (the sheet) of a real workbook. */
const sheetChanged = (change: (p: CraftedPart) => CraftedPart) => async () =>
  craftZip((await workbookParts()).map((p) => (p.name.includes("worksheets/") ? change(p) : p)));

describe("workbook packages", () => {
  it("reads a workbook whose sizes follow the data, as streaming writers put them", async () => {
    const parts = (await workbookParts()).map((p) => ({
      ...p,
      flags: 0x0008,
      local: { compressed: 0, size: 0 },
      descriptor: { compressed: p.stored.length, size: p.size },
    }));
    expect(await readWorkbookTabs(craftZip(parts))).toEqual(crew);
  }, 30000);

  it.each([
    [
      "the directory says stored, the local header deflated",
      sheetChanged((p) => ({ ...p, central: { method: 0, compressed: p.size } })),
      workbookTexts.damaged,
      /method 0, the local header 8/,
    ],
    [
      "the end record counts 0 entries in all and 17 on this disk",
      async () => craftZip(await workbookParts(), { inAll: 0 }),
      workbookTexts.damaged,
      /entries on this disk and 0 in all/,
    ],
    [
      "both headers declare a part of 0xFFFFFFFF bytes",
      sheetChanged((p) => ({ ...p, size: 0xffffffff })),
      workbookTexts.unpacksTooLarge,
      /declare/,
    ],
    [
      "the local header gives other sizes than the directory",
      sheetChanged((p) => ({ ...p, local: { size: p.size + 1 } })),
      workbookTexts.damaged,
      /local header/,
    ],
    [
      "a part unpacks to more than it declares",
      sheetChanged((p) => ({ ...p, size: p.size - 1 })),
      workbookTexts.damaged,
      /more than/,
    ],
    [
      "a part unpacks to less than it declares",
      sheetChanged((p) => ({ ...p, size: p.size + 1 })),
      workbookTexts.damaged,
      /not the/,
    ],
    [
      "a part's data is not deflate data",
      sheetChanged((p) => ({ ...p, stored: new Uint8Array(p.stored.length).fill(0xff) })),
      workbookTexts.damaged,
      /sheet/,
    ],
    ["a part is encrypted", sheetChanged((p) => ({ ...p, flags: 1 })), readFailureTexts.password, /encrypted/],
    [
      "a part uses another compression",
      sheetChanged((p) => ({ ...p, method: 12 })),
      workbookTexts.damaged,
      /method 12/,
    ],
    [
      "the data descriptor disagrees with the directory",
      sheetChanged((p) => ({ ...p, flags: 8, descriptor: { compressed: p.stored.length, size: 5 } })),
      workbookTexts.damaged,
      /descriptor/,
    ],
    [
      "one part alone declares more than its limit",
      sheetChanged((p) => ({ ...p, size: workbookLimits.part + 1 })),
      workbookTexts.tooComplex,
      /declares/,
    ],
    [
      "the parts together declare more than the limit",
      async () => {
        const parts = await workbookParts();
        const big = parts
          .filter((p) => p.name.includes("worksheets/"))
          .map((p, i) => ({ ...p, name: `xl/extra${i}.bin` }));
        const many = Array.from({ length: 4 }, (_, i) => ({
          ...big[0],
          name: `xl/extra${i}.bin`,
          size: 45 * 1024 * 1024,
        }));
        return craftZip([...parts, ...many]);
      },
      workbookTexts.unpacksTooLarge,
      /declare/,
    ],
    [
      "no end record",
      async () => craftZip(await workbookParts()).slice(0, -22),
      workbookTexts.damaged,
      /end of central/,
    ],
  ])(
    "refuses a package where %s",
    async (_, make, text, detail) => {
      const refused = await readWorkbookTabs(await make()).then(
        () => null,
        (e: Error & { detail?: string }) => e,
      );
      expect(refused?.message).toBe(text);
      expect(refused?.detail).toMatch(detail);
    },
    30000,
  );

  it("stops inflating a bomb at what the part declared, however much more it holds", async () => {
    const bomb = await deflatedSpaces(1 << 28);
    const zip = craftZip([{ name: "xl/worksheets/sheet1.xml", stored: bomb, method: 8, size: 1 << 20 }]);
    const refused = await readWorkbookTabs(zip).then(
      () => null,
      (e: Error & { detail?: string }) => e,
    );
    expect(refused?.message).toBe(workbookTexts.damaged);
    expect(refused?.detail).toMatch(/more than the 1048576 bytes/);
  }, 60000);

  it("counts shared texts and cell styles, with or without a namespace prefix", async () => {
    const xml = new TextEncoder().encode('<sst><si><t>a</t></si><x:si/><sig/><si\n/><xf/><xfrm/><x:xf a="1"/></sst>');
    expect([countElements(xml, "si"), countElements(xml, "xf")]).toEqual([3, 2]);
    const many = `<sst>${"<si><t>x</t></si>".repeat(workbookLimits.sharedTexts + 1)}</sst>`;
    const parts = (await workbookParts()).concat({
      name: "xl/sharedStrings2.xml",
      stored: await deflated(new TextEncoder().encode(many)),
      method: 8,
      size: many.length,
    });
    await expect(readWorkbookTabs(craftZip(parts))).rejects.toThrow(workbookTexts.tooComplex);
  }, 60000);
});
