import { describe, expect, it } from "vitest";
import { createDeflateRaw } from "node:zlib";
import { utils, write } from "@e965/xlsx";
import { readWorkbookTabs, workbookLimits, workbookTexts } from "./workbookTabs";

function book(sheets: Record<string, unknown[][]> | [string, unknown[][]][]): Uint8Array {
  const wb = utils.book_new();
  for (const [name, rows] of Array.isArray(sheets) ? sheets : Object.entries(sheets)) utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), name);
  return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
}

/** Deflates `size` zero bytes in pieces, never holding them all. */
function deflatedZeros(size: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const z = createDeflateRaw({ level: 9 });
    const out: Buffer[] = [];
    z.on("data", (d: Buffer) => out.push(d));
    z.on("end", () => resolve(Buffer.concat(out)));
    z.on("error", reject);
    const piece = Buffer.alloc(1 << 20);
    for (let left = size; left > 0; left -= piece.length) z.write(left >= piece.length ? piece : piece.subarray(0, left));
    z.end();
  });
}

/** One deflated part in a ZIP whose headers claim it unpacks to `claimed` bytes. */
function zipOfOne(path: string, data: Buffer, claimed: number): Uint8Array {
  const name = Buffer.from(path);
  const local = Buffer.alloc(30);
  local.writeUInt32LE(0x04034b50, 0);
  local.writeUInt16LE(20, 4);
  local.writeUInt16LE(8, 8);
  local.writeUInt32LE(data.length, 18);
  local.writeUInt32LE(claimed, 22);
  local.writeUInt16LE(name.length, 26);
  const central = Buffer.alloc(46);
  central.writeUInt32LE(0x02014b50, 0);
  central.writeUInt16LE(20, 4);
  central.writeUInt16LE(20, 6);
  central.writeUInt16LE(8, 10);
  central.writeUInt32LE(data.length, 20);
  central.writeUInt32LE(claimed, 24);
  central.writeUInt16LE(name.length, 28);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(1, 8);
  end.writeUInt16LE(1, 10);
  end.writeUInt32LE(46 + name.length, 12);
  end.writeUInt32LE(30 + name.length + data.length, 16);
  return new Uint8Array(Buffer.concat([local, name, data, central, name, end]));
}

describe("readWorkbookTabs", () => {
  it("reads every sheet in order as text rows, blank rows left out, formatted values", async () => {
    const tabs = await readWorkbookTabs(book({
      Crew: [["Position", "Name", "Day rate"], ["Gaffer", "Mary Jones", 650], [], ["Key Grip", null, true]],
      Notes: [["Bring water"]],
    }));
    expect(tabs).toEqual([
      { name: "Crew", rows: [["Position", "Name", "Day rate"], ["Gaffer", "Mary Jones", "650"], ["Key Grip", "", "TRUE"]] },
      { name: "Notes", rows: [["Bring water"]] },
    ]);
  });

  it("refuses a ZIP that unpacks past the limit, whatever its headers claim", async () => {
    const zeros = await deflatedZeros(workbookLimits.unpacked + (1 << 20));
    for (const claimed of [workbookLimits.unpacked + (1 << 20), 1000]) {
      await expect(readWorkbookTabs(zipOfOne("xl/worksheets/sheet1.xml", zeros, claimed))).rejects.toThrow(workbookTexts.unpacksTooLarge);
    }
  }, 60000);

  it.each([
    ["a file past the size limit", () => new Uint8Array(workbookLimits.bytes + 1), workbookTexts.tooLarge],
    ["a ZIP whose directory is cut off", () => book({ A: [["x"]] }).slice(0, -30), workbookTexts.damaged],
    ["a sheet past the row limit", () => book({ Big: Array.from({ length: workbookLimits.rows + 1 }, (_, i) => [`Name ${i}`]) }), workbookTexts.tooManyRows("Big")],
  ])("refuses %s with its text", async (_, bytes, text) => {
    await expect(readWorkbookTabs(bytes())).rejects.toThrow(text);
  }, 60000);

  it("keeps prototype keys in sheet names and cells as plain text", async () => {
    const tabs = await readWorkbookTabs(book([["__proto__", [["__proto__", "constructor"], ["polluted", "yes"]]], ["toString", [["x"]]]]));
    expect(tabs.map((t) => t.name)).toEqual(["__proto__", "toString"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(Object.keys(Object.prototype)).toEqual([]);
  });
});
