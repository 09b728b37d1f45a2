import { createServer, type Server } from "node:http";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import {
  downloadLibraryLogo,
  forgetLogoManifests,
  libraryLogoFileName,
  loadLogoManifest,
  notDownloaded,
  notInLibrary,
  parseLogoManifest,
  type LibraryFetch,
} from "./logoLibrary";

const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
const manifest = {
  logos: {
    red: { file: "camera/0123456789ab.png", w: 600, h: 200, ink: "light" },
    gone: { file: "camera/ba9876543210.png", w: 1, h: 1 },
  },
};

// A loopback server standing in for the public bucket; `down` makes the manifest fail.
let server: Server;
let base = "";
let manifestHits = 0;
let down = false;

beforeAll(async () => {
  server = createServer((req, res) => {
    if (req.url === "/logo-library/manifest.json") {
      manifestHits++;
      if (down) return void res.writeHead(503).end();
      return void res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(manifest));
    }
    if (req.url === "/logo-library/camera/0123456789ab.png") return void res.writeHead(200).end(Buffer.from(png));
    res.writeHead(404).end();
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const address = server.address();
  base = `http://127.0.0.1:${typeof address === "object" && address ? address.port : 0}/logo-library/`;
});
afterAll(() => new Promise<void>((r) => server.close(() => r())));
beforeEach(() => {
  forgetLogoManifests();
  manifestHits = 0;
  down = false;
});

const get: LibraryFetch = async (url) => {
  const r = await fetch(url);
  return { ok: r.ok, bytes: async () => new Uint8Array(await r.arrayBuffer()) };
};

describe("logo manifest", () => {
  it("keeps only entries naming a file of the library and a numeric size", () => {
    const table: [unknown, string[]][] = [
      [{ file: "camera/0123456789ab.png", w: 1, h: 2 }, ["ok"]],
      [{ file: "logos/ABC.png", w: 1, h: 2 }, []],
      [{ file: "camera/0123456789AB.png", w: 1, h: 2 }, []],
      [{ file: "../secret/0123456789ab.png", w: 1, h: 2 }, []],
      [{ file: "a/b/0123456789ab.png", w: 1, h: 2 }, []],
      [{ file: "/camera/0123456789ab.png", w: 1, h: 2 }, []],
      [{ file: "camera/0123456789ab.png", w: "600", h: 2 }, []],
      [{ file: "camera/0123456789ab.png.exe", w: 1, h: 2 }, []],
    ];
    for (const [entry, keys] of table)
      expect(Object.keys(parseLogoManifest({ logos: { ok: entry } })), JSON.stringify(entry)).toEqual(keys);
    expect(parseLogoManifest({ logos: { a: { file: "x/0123456789ab.png", w: 1, h: 1, ink: "light" } } }).a.ink).toBe(
      "light",
    );
    expect(parseLogoManifest({ logos: { a: { file: "x/0123456789ab.png", w: 1, h: 1, ink: "purple" } } }).a.ink).toBe(
      "dark",
    );
    for (const bad of [null, [], {}, { logos: [] }, { logos: "x" }]) expect(parseLogoManifest(bad)).toEqual({});
  });

  it("fetches the manifest once for two loads at the same time", async () => {
    const [a, b] = await Promise.all([loadLogoManifest(base, get), loadLogoManifest(base, get)]);
    expect(a).toBe(b);
    expect(Object.keys(a)).toEqual(["red", "gone"]);
    await loadLogoManifest(base, get);
    expect(manifestHits).toBe(1);
  });

  it("tries a failed load again the next time instead of keeping it empty", async () => {
    down = true;
    expect(await loadLogoManifest(base, get)).toEqual({});
    down = false;
    expect(Object.keys(await loadLogoManifest(base, get))).toEqual(["red", "gone"]);
    expect(manifestHits).toBe(2);
    // A connection that fails outright counts the same.
    expect(await loadLogoManifest("http://127.0.0.1:1/nothing/", get)).toEqual({});
  });
});

describe("downloading a library logo", () => {
  it("gives the file's bytes, or the user's error", async () => {
    expect([...(await downloadLibraryLogo(base, "red", get))]).toEqual([...png]);
    await expect(downloadLibraryLogo(base, "arri-alexa-35", get)).rejects.toThrow(notInLibrary);
    await expect(downloadLibraryLogo(base, "gone", get)).rejects.toThrow(notDownloaded);
  });

  it("names the stored file after the key", () => {
    expect(libraryLogoFileName("place:New Mexico")).toBe("place-New-Mexico.png");
  });
});
