import { describe, expect, it } from "vitest";
import type { StyleSheet } from "../model";
import {
  applyLogoTreatment,
  evenSizeFactors,
  findBackground,
  inkBounds,
  logoTreatment,
  parseTreatedKey,
  treatedImageKey,
  whiteness,
} from "./logoTreatment";

type RGBA = [number, number, number, number];

// A w x h picture filled with `bg`, then painted by `paint(x, y)` where it answers a colour.
function picture(w: number, h: number, bg: RGBA, paint: (x: number, y: number) => RGBA | undefined = () => undefined) {
  const px = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) px.set(paint(x, y) ?? bg, (y * w + x) * 4);
  return px;
}
const at = (px: Uint8ClampedArray, w: number, x: number, y: number) =>
  Array.from(px.slice((y * w + x) * 4, (y * w + x) * 4 + 4));

const WHITE: RGBA = [255, 255, 255, 255];
const BLACK: RGBA = [0, 0, 0, 255];
const inSquare = (x: number, y: number, lo: number, hi: number) => x >= lo && x < hi && y >= lo && y < hi;

describe("keying", () => {
  it("makes a flat white background transparent and keeps opaque ink; tone black recolours it", () => {
    const px = picture(20, 20, WHITE, (x, y) => (inSquare(x, y, 6, 14) ? [10, 40, 200, 255] : undefined));
    applyLogoTreatment(px, 20, 20, { key: true, tone: "black" });
    expect(at(px, 20, 0, 0)[3]).toBe(0);
    expect(at(px, 20, 3, 10)[3]).toBe(0);
    expect(at(px, 20, 10, 10)).toEqual([0, 0, 0, 255]); // deep inside: unchanged ink, then toned
    expect(at(px, 20, 6, 6)).toEqual([0, 0, 0, 255]); // an edge pixel of solid ink keeps full cover
    expect(inkBounds(px, 20, 20)).toEqual([0.3, 0.3, 0.4, 0.4]);
  });

  it("gives a soft edge partial cover and the ink's colour", () => {
    // White | grey 128 column | black.
    const px = picture(24, 12, WHITE, (x, y) =>
      y < 2 || y > 9 || x < 8 || x > 17 ? undefined : x === 8 ? [128, 128, 128, 255] : BLACK,
    );
    applyLogoTreatment(px, 24, 12, { key: true });
    const [r, g, b, a] = at(px, 24, 8, 5);
    expect(a).toBeGreaterThan(118);
    expect(a).toBeLessThan(136);
    expect(Math.max(r, g, b)).toBeLessThanOrEqual(3);
    expect(at(px, 24, 12, 5)).toEqual(BLACK);
    expect(at(px, 24, 2, 5)[3]).toBe(0);
  });

  it("drops faint pixels next to the background that no strong ink is near", () => {
    // A faint smudge (distance below 0.3 of the ink level) far from the logo.
    const px = picture(30, 12, WHITE, (x, y) =>
      x === 3 && y === 5 ? [215, 215, 215, 255] : x >= 15 && x < 25 && y >= 3 && y < 9 ? BLACK : undefined,
    );
    applyLogoTreatment(px, 30, 12, { key: true });
    expect(at(px, 30, 3, 5)[3]).toBe(0);
    expect(at(px, 30, 20, 5)).toEqual(BLACK);
  });

  it("does not key a half-transparent border, only recolours", () => {
    const px = picture(10, 10, [255, 255, 255, 128], (x, y) => (inSquare(x, y, 3, 7) ? [200, 0, 0, 255] : undefined));
    expect(findBackground(px, 10, 10)).toBeNull();
    const keyed = px.slice();
    applyLogoTreatment(keyed, 10, 10, { key: true });
    expect(keyed).toEqual(px);
    applyLogoTreatment(px, 10, 10, { key: true, tone: "white" });
    expect(at(px, 10, 0, 0)).toEqual([235, 235, 235, 128]);
    expect(at(px, 10, 5, 5)).toEqual([235, 235, 235, 255]);
  });

  it("does not key a border that is not one colour", () => {
    const px = picture(10, 10, WHITE, (x) => (x % 2 ? [0, 0, 255, 255] : undefined));
    expect(findBackground(px, 10, 10)).toBeNull();
  });

  it("takes the border's median colour and allows noise within the distance", () => {
    const px = picture(10, 10, [250, 250, 250, 255], (x, y) => (x === 0 && y < 3 ? [200, 250, 250, 255] : undefined));
    expect(findBackground(px, 10, 10)).toEqual([250, 250, 250]);
  });

  it("makes an all-background picture fully transparent; its ink is the whole picture", () => {
    const px = picture(8, 6, [30, 90, 30, 255]);
    applyLogoTreatment(px, 8, 6, { key: true });
    for (let i = 3; i < px.length; i += 4) expect(px[i]).toBe(0);
    expect(inkBounds(px, 8, 6)).toEqual([0, 0, 1, 1]);
  });
});

describe("tones", () => {
  it("gray keeps alpha and scales luminance to 235", () => {
    const px = new Uint8ClampedArray([255, 255, 255, 200, 255, 0, 0, 255]);
    applyLogoTreatment(px, 2, 1, { key: false, tone: "gray" });
    expect(Array.from(px)).toEqual([235, 235, 235, 200, 50, 50, 50, 255]);
  });

  it("drops white details from a coloured logo but not from a white one", () => {
    // Transparent surround, red logo with a white dot.
    const coloured = picture(9, 9, [0, 0, 0, 0], (x, y) =>
      x === 4 && y === 4 ? WHITE : inSquare(x, y, 2, 7) ? [220, 20, 20, 255] : undefined,
    );
    applyLogoTreatment(coloured, 9, 9, { key: true, tone: "text", color: "#102030" });
    expect(at(coloured, 9, 4, 4)).toEqual([16, 32, 48, 0]);
    expect(at(coloured, 9, 2, 2)).toEqual([16, 32, 48, 255]);

    const white = picture(9, 9, [0, 0, 0, 0], (x, y) => (inSquare(x, y, 2, 7) ? WHITE : undefined));
    applyLogoTreatment(white, 9, 9, { key: true, tone: "black" });
    expect(at(white, 9, 4, 4)).toEqual([0, 0, 0, 255]);
    expect(whiteness(255, 255, 255)).toBe(1);
    expect(whiteness(220, 20, 20)).toBe(0);
  });
});

describe("treatments and keys", () => {
  const styles = { name: { color: "#A0B1C2" } } as unknown as StyleSheet;
  it.each([
    [{ picture: true, tone: "black" as const }, styles, null],
    [{}, styles, null],
    [{ keyBackground: false }, styles, null],
    [{ keyBackground: true }, styles, { key: true }],
    [{ tone: "text" as const }, styles, { key: true, tone: "text", color: "#a0b1c2" }],
    [
      { tone: "text" as const },
      { name: { color: "red" } } as unknown as StyleSheet,
      { key: true, tone: "text", color: "#ebebeb" },
    ],
    [{ tone: "gray" as const }, styles, { key: true, tone: "gray" }],
    [{ tone: "original" as const }, styles, { key: true }],
  ])("logoTreatment(%o)", (block, sheet, expected) => {
    expect(logoTreatment(block, sheet)).toEqual(expected);
  });

  it.each([
    [null, "asset:a.png"],
    [{ key: false }, "asset:a.png"],
    [{ key: true }, "asset:a.png#ov-logo:original"],
    [{ key: true, tone: "text" as const }, "asset:a.png#ov-logo:text:#ebebeb"],
    [{ key: true, tone: "text" as const, color: "#123456" }, "asset:a.png#ov-logo:text:#123456"],
    [{ key: true, tone: "white" as const }, "asset:a.png#ov-logo:white"],
  ])("treatedImageKey %o", (t, key) => {
    expect(treatedImageKey("asset:a.png", t)).toBe(key);
  });

  it("parses treated keys back", () => {
    expect(parseTreatedKey("asset:a.png")).toBeNull();
    expect(parseTreatedKey("asset:a.png#ov-logo:original")).toEqual({ src: "asset:a.png", treatment: { key: true } });
    expect(parseTreatedKey("data:x#ov-logo:text:#ebebeb")).toEqual({
      src: "data:x",
      treatment: { key: true, tone: "text", color: "#ebebeb" },
    });
    expect(parseTreatedKey("s#ov-logo:black#ov-logo:white")).toEqual({ src: "s", treatment: { key: true } });
    expect(parseTreatedKey("s#ov-logo:gray")?.treatment).toEqual({ key: true, tone: "gray" });
  });
});

describe("evenSizeFactors", () => {
  it("brings aspects towards the median within 0.4..1.4", () => {
    expect(evenSizeFactors([])).toEqual([]);
    expect(evenSizeFactors([2])).toEqual([1]);
    const [a, b] = evenSizeFactors([1, 4]);
    expect(a).toBe(1.4);
    expect(b).toBeCloseTo(Math.SQRT1_2, 12);
    expect(evenSizeFactors([1, 2, 100])).toEqual([1.4, 1, 0.4]);
  });
});
