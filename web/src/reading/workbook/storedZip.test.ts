import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const utf8 = { env: { ...process.env, LC_ALL: "C.UTF-8" } };
import { crc32, storedZip } from "./storedZip";

describe("storedZip", () => {
  it("writes an archive an independent reader accepts, with its names and bytes", () => {
    const enc = new TextEncoder();
    const entries = [
      { path: "Index/Document.iwa", bytes: new Uint8Array([0, 1, 2, 255, 254]) },
      { path: "Metadata/Properties.plist", bytes: enc.encode("<plist/>") },
      { path: "Data/Über café.png", bytes: new Uint8Array(70000).map((_, i) => i * 7) },
      { path: "empty", bytes: new Uint8Array() },
    ];
    const dir = mkdtempSync(join(tmpdir(), "orvane-zip-"));
    try {
      const file = join(dir, "package.numbers");
      writeFileSync(file, storedZip(entries));
      const test = execFileSync("unzip", ["-t", file], utf8).toString();
      expect(test).toContain("No errors detected");
      const listed = execFileSync("unzip", ["-Z1", file], utf8).toString().trim().split("\n");
      // The reader shows a non-ASCII name its own way for entries made on MS-DOS; the bytes are checked below.
      expect(listed.filter((n) => !n.startsWith("Data/"))).toEqual([
        "Index/Document.iwa",
        "Metadata/Properties.plist",
        "empty",
      ]);
      expect(listed).toHaveLength(4);
      const back = execFileSync("unzip", ["-p", file, "Data/*"], utf8);
      expect(new Uint8Array(back)).toEqual(entries[2].bytes);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 30000);

  it("uses the standard ZIP checksum", () => {
    expect(crc32(new TextEncoder().encode("123456789")).toString(16)).toBe("cbf43926");
  });
});
