import { afterEach, describe, expect, it, vi } from "vitest";
import { blankRoll, newBlock, newDefaultRollConfig, type LogoBlock } from "../model";
import {
  assetUrl,
  createBitmapCache,
  installAssetReader,
  mapRollPictures,
  resolvePicture,
  rollAssetNames,
  rollImageKeys,
  storagePlan,
  typeForName,
} from "./pictures";

const hex = "a".repeat(64);

afterEach(() => vi.unstubAllGlobals());

describe("storagePlan", () => {
  it.each([
    ["image/jpeg", 5000, 2500, { reencode: true, ext: "jpg", type: "image/jpeg", width: 4096, height: 2048 }],
    ["image/png", 5000, 2500, { reencode: true, ext: "png", type: "image/png", width: 4096, height: 2048 }],
    ["image/bmp", 300, 200, { reencode: true, ext: "png", type: "image/png", width: 300, height: 200 }],
    // Large pictures that can carry transparency are redrawn as PNG, never JPEG.
    ["image/webp", 8192, 100, { reencode: true, ext: "png", type: "image/png", width: 4096, height: 50 }],
    ["image/gif", 100, 9000, { reencode: true, ext: "png", type: "image/png", width: 46, height: 4096 }],
    ["image/webp", 4096, 4096, { reencode: false, ext: "webp", width: 4096, height: 4096 }],
    ["image/jpeg", 640, 480, { reencode: false, ext: "jpg", width: 640, height: 480 }],
    ["", 100000, 1, { reencode: true, ext: "png", type: "image/png", width: 4096, height: 1 }],
  ])("%s %ix%i", (type, w, h, plan) => {
    expect(storagePlan(type, w, h)).toEqual(plan);
  });

  it("types stored names by extension", () => {
    expect(["a.png", "a.JPG", "a.jpeg", "a.webp", "a.gif", "a.svg", "a"].map(typeForName)).toEqual([
      "image/png",
      "image/jpeg",
      "image/jpeg",
      "image/webp",
      "image/gif",
      "application/octet-stream",
      "application/octet-stream",
    ]);
  });
});

describe("resolving sources", () => {
  it("reads references through the store and never fetches other addresses", async () => {
    const fetched = vi.fn(async (url: string) => new Response(new Blob([url])));
    vi.stubGlobal("fetch", fetched);
    const call = vi.fn(async (_name: string, args: unknown) => {
      if ((args as { name: string }).name === `${hex}.png`) return new Uint8Array([1, 2, 3]).buffer;
      throw "asset x: No such file or directory";
    });
    installAssetReader(call as never);
    const blob = await resolvePicture(`asset:${hex}.png`);
    expect(blob?.type).toBe("image/png");
    expect([...new Uint8Array(await blob!.arrayBuffer())]).toEqual([1, 2, 3]);
    expect(call).toHaveBeenCalledWith("asset_read", { name: `${hex}.png` });
    expect(await resolvePicture(`asset:${hex}.gif`)).toBeNull();

    for (const src of [
      "https://example.com/logo.png",
      "http://127.0.0.1:9/x.png",
      "file:///etc/passwd",
      "app://localhost/x",
      "/ipc/list_fonts",
      "blob:x",
    ]) {
      expect(await resolvePicture(src)).toBeNull();
      expect(await assetUrl(src)).toBe("");
    }
    expect(fetched).not.toHaveBeenCalled();
    expect(await assetUrl("data:image/png;base64,AA==")).toBe("data:image/png;base64,AA==");
    expect(await resolvePicture("data:image/png;base64,AA==")).not.toBeNull();
    expect(fetched).toHaveBeenCalledTimes(1);
  });
});

function rollWithPictures() {
  const roll = blankRoll(newDefaultRollConfig());
  const logo = newBlock("logo") as LogoBlock;
  logo.logos = [
    { id: "l1", src: `asset:${hex}.png`, imgWidth: 10, imgHeight: 10 },
    { id: "l2", src: "data:image/png;base64,AA==", imgWidth: 10, imgHeight: 10 },
    { id: "l3", src: `asset:${hex}.png`, imgWidth: 10, imgHeight: 10 },
  ];
  logo.tone = "black";
  const pairs = newBlock("pairs");
  pairs.pictures = [
    { id: "l4", src: `asset:${"b".repeat(64)}.jpg`, imgWidth: 1, imgHeight: 1, height: 10, x: 0, y: 0 },
  ];
  roll.blocks = [logo, pairs, newBlock("names")];
  return roll;
}

describe("roll pictures", () => {
  it("lists stored names and image keys once each, in order", () => {
    const roll = rollWithPictures();
    expect(rollAssetNames(roll)).toEqual([`${hex}.png`, `${"b".repeat(64)}.jpg`]);
    expect(rollImageKeys(roll)).toEqual([
      `asset:${hex}.png#ov-logo:black`,
      "data:image/png;base64,AA==#ov-logo:black",
      `asset:${"b".repeat(64)}.jpg`,
    ]);
  });

  it("answers the same roll when nothing changes and swaps only changed sources", async () => {
    const roll = rollWithPictures();
    expect(await mapRollPictures(roll, async () => null)).toBe(roll);
    expect(await mapRollPictures(roll, async (s) => s)).toBe(roll);
    const next = await mapRollPictures(roll, async (s) => {
      if (s.startsWith("data:")) return `asset:${"c".repeat(64)}.png`;
      if (s.endsWith(".jpg")) throw new Error("cannot read");
      return null;
    });
    expect(next).not.toBe(roll);
    const logos = (next.blocks[0] as LogoBlock).logos.map((l) => l.src);
    expect(logos).toEqual([`asset:${hex}.png`, `asset:${"c".repeat(64)}.png`, `asset:${hex}.png`]);
    expect(next.blocks[1]).toBe(roll.blocks[1]);
    expect(next.blocks[2]).toBe(roll.blocks[2]);
    expect((roll.blocks[0] as LogoBlock).logos[1].src.startsWith("data:")).toBe(true);
  });
});

describe("bitmap cache", () => {
  it("keeps 48 entries, most recently used last, and forgets failures", async () => {
    const decode = vi.fn(async (key: string) => (key.startsWith("bad") ? null : { key }));
    const cache = createBitmapCache(decode, 48);
    for (let i = 0; i < 48; i++) await cache.get(`k${i}`);
    await cache.get("k0"); // a hit: now the most recent
    await cache.get("k48"); // drops the oldest, k1
    expect(cache.keys()).toHaveLength(48);
    expect(cache.keys()[0]).toBe("k2");
    expect(cache.keys().at(-1)).toBe("k48");
    expect(cache.keys().includes("k0")).toBe(true);
    expect(decode).toHaveBeenCalledTimes(49);
    expect(await cache.get("bad")).toBeNull();
    await Promise.resolve();
    expect(cache.keys().includes("bad")).toBe(false);
    const a = cache.get("k5");
    expect(cache.get("k5")).toBe(a);
    expect(decode).toHaveBeenCalledTimes(50);
  });
});
