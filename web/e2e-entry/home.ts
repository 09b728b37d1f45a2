// Test-only entry: probes of the home screen for its benchmark, run inside the
// real web view: storing many productions, the band preview of one, and the
// longest frame while a second home screen reads and draws the list.
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import { buildNewRoll, newRollConfig } from "../src/model";
import { listProductions, saveProduction, type ProductionSummary } from "../src/store/productions";
import { drawPreviewFrame, pagePreviewDeps } from "../src/home/bandPreview";
import { HomeScreen } from "../src/home/HomeScreen";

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
  return "bench-uhd";
}

async function preview(id: string, runs: number): Promise<number[]> {
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    await drawPreviewFrame(pagePreviewDeps, id, () => false);
    out.push(performance.now() - t0);
  }
  return out;
}

/** Mounts a second home screen and reads the list as the root does; the longest gap between frames meanwhile. */
async function mountList(): Promise<{
  listedMs: number;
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
  await new Promise((r) => setTimeout(r, 600));
  running = false;
  root.unmount();
  host.remove();
  return { listedMs, rows, longestWhileListing, longestFrameMs: longest, idleFrameMs };
}

(globalThis as Record<string, unknown>).orvaneHome = { store, preview, mountList };
