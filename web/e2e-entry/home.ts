// Test-only entry: probes of the home screen for its benchmark, run inside the
// real web view: storing many productions, the band's frame of one on a worker
// and on the page, and the longest frame while a second home screen reads and
// draws the list and its band.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { buildNewRoll, newBlock, newPictureBlock, newRollConfig, type Roll } from "../src/model";
import { listProductions, saveProduction, type ProductionSummary } from "../src/store/productions";
import { createBandFrames, pageBandFrames, type BandFrames, type FittedFrame } from "../src/home/bandClient";
import { makeBandWorker } from "../src/home/bandWorkerFactory";
import { HomeScreen } from "../src/home/HomeScreen";
import { setMeasureContext } from "../src/layout/measure";
import { installAssetReader } from "../src/render/pictures";
import { gradientPicture } from "./gradientPicture";

// This bundle's own copies of the page's modules, set up as the boot sets up the page's.
setMeasureContext(new OffscreenCanvas(8, 8).getContext("2d"));
installAssetReader();

/** Stores `count` essentials rolls and, newest, one UHD roll with every department. */
async function store(count: number): Promise<string> {
  const small = buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
  for (let i = 0; i < count; i++) {
    await saveProduction({
      id: `bench-${i}`,
      name: `Production ${i + 1}`,
      updatedAt: 1_700_000_000_000 + i,
      roll: small,
    });
  }
  const uhd = buildNewRoll({ config: newRollConfig("season"), kind: "full" });
  await saveProduction({ id: "bench-uhd", name: "The UHD roll", updatedAt: Date.now(), roll: uhd });
  // Listed as home lists it, so the next start finds the listing index.
  await listProductions();
  return "bench-uhd";
}

/** The band's frame fitted to a 1000 × 560 canvas, `runs` times, each from `frames()`. */
async function timedFrames(frames: () => BandFrames, id: string, runs: number): Promise<number[]> {
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    const drawing = frames().draw(id, { width: 1000, height: 560 }, () => {});
    (await drawing.first).done();
    out.push(performance.now() - t0);
    drawing.close();
  }
  return out;
}

// Each run on a new worker, as the band's first drawing of a start is.
const workerPreview = (id: string, runs: number) => timedFrames(() => createBandFrames(makeBandWorker), id, runs);
const preview = (id: string, runs: number) => timedFrames(() => pageBandFrames, id, runs);

/** A picture's PNG as a data URL: a gradient with a hole in it. */
const pictureUrl = () =>
  gradientPicture({ width: 640, height: 320, from: "#f0c040", to: "#3060d0", diagonal: true, hole: 80 });

/** Rolls whose frames show what drawing can differ in: shadows, strokes, a transparent frame, a picture. */
async function pixelRolls(): Promise<Roll[]> {
  const styled = buildNewRoll({ config: newRollConfig("season"), kind: "full" });
  for (const style of Object.values(styled.styles))
    Object.assign(style, {
      shadowColor: "#203040",
      shadowBlur: 12,
      shadowDistance: 8,
      strokeWidth: 2,
      strokeColor: "#c03020",
    });
  const pictured = buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
  const src = await pictureUrl();
  const names = newBlock("names");
  names.rows = [{ id: "r_pix", name: "Ada Lovelace" }];
  pictured.blocks = [newPictureBlock({ id: "l_pix", src, imgWidth: 640, imgHeight: 320 }), names];
  pictured.config.background = null;
  return [styled, pictured];
}

async function pixels(f: FittedFrame): Promise<Uint8ClampedArray> {
  const c = new OffscreenCanvas(f.box.width, f.box.height);
  const ctx = c.getContext("2d", { willReadFrequently: true })!;
  ctx.drawImage(f.image, 0, 0, f.box.width, f.box.height);
  f.done();
  return ctx.getImageData(0, 0, f.box.width, f.box.height).data;
}

/** Each pixel roll's band frame, drawn on a worker and on the page, then fitted again to another size: how many pixels differ, and by how much. */
async function compareBand(): Promise<{ id: string; pixels: number; lit: number; differ: number; most: number }[]> {
  const out = [];
  for (const [k, roll] of (await pixelRolls()).entries()) {
    const id = `pixels-${k}`;
    await saveProduction({ id, name: `Pixels ${k}`, updatedAt: Date.now(), roll });
    // Drawn, then fitted again for a band that resized.
    const sizes = [
      { width: 1000, height: 560 },
      { width: 620, height: 480 },
    ];
    const worker = createBandFrames(makeBandWorker).draw(id, sizes[0], () => {});
    const page = pageBandFrames.draw(id, sizes[0], () => {});
    const drawn = [
      [await pixels(await worker.first), await pixels(await page.first)],
      [await pixels(await worker.refit(sizes[1])), await pixels(await page.refit(sizes[1]))],
    ];
    worker.close();
    for (const [n, [a, b]] of drawn.entries()) {
      let differ = 0;
      let most = 0;
      let lit = 0;
      for (let i = 0; i < a.length; i++) {
        const d = Math.abs(a[i] - b[i]);
        if (d > 0) differ++;
        most = Math.max(most, d);
        if (i % 4 === 3 && a[i] > 0) lit++;
      }
      out.push({
        id: `${id} at ${sizes[n].width} × ${sizes[n].height}`,
        pixels: a.length === b.length ? a.length / 4 : -1,
        lit,
        differ,
        most,
      });
    }
  }
  return out;
}

/** Mounts a second home screen and reads the list as the root does; the longest gap between frames meanwhile. */
async function mountList(): Promise<{
  listedMs: number;
  bandMs: number;
  rows: number;
  longestWhileListing: number;
  longestFrameMs: number;
  idleFrameMs: number;
}> {
  const host = document.createElement("div");
  host.style.cssText = "position:fixed;inset:0;z-index:5000;background:#000";
  document.body.append(host);
  let longest = 0;
  let last = performance.now();
  let running = true;
  const tick = (t: number) => {
    longest = Math.max(longest, t - last);
    last = t;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame((t) => {
    last = t;
    requestAnimationFrame(tick);
  });
  let frames = 0;
  while (frames++ < 10) await new Promise((r) => requestAnimationFrame(r));
  // The longest of ten frames with nothing drawn yet: the yardstick of this machine.
  const idleFrameMs = longest;
  longest = 0;
  const root = createRoot(host);
  const t0 = performance.now();
  const noop = () => {};
  const render = (projects: ProductionSummary[], read: boolean) =>
    root.render(
      createElement(HomeScreen, {
        projects,
        projectsRead: read,
        onOpen: noop,
        onCreate: noop,
        onDelete: noop,
        onRename: noop,
        onDuplicate: noop,
        onRefresh: async () => {},
      }),
    );
  render([], false);
  render(await listProductions(), true);
  const drawnRows = () => host.querySelectorAll(".home-row").length;
  while (drawnRows() === 0) await new Promise((r) => requestAnimationFrame(r));
  const rows = drawnRows();
  const listedMs = performance.now() - t0;
  await new Promise((r) => requestAnimationFrame(r));
  const longestWhileListing = longest;
  const drawnBand = () => host.querySelector(".band-canvas.drawn") !== null;
  while (!drawnBand()) await new Promise((r) => requestAnimationFrame(r));
  const bandMs = performance.now() - t0;
  await new Promise((r) => requestAnimationFrame(r));
  running = false;
  root.unmount();
  host.remove();
  return { listedMs, bandMs, rows, longestWhileListing, longestFrameMs: longest, idleFrameMs };
}

(globalThis as Record<string, unknown>).orvaneHome = { store, preview, workerPreview, mountList, compareBand };
