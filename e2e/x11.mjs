// Reads the X server the tests run on: top-level windows with their geometry
// and map state (xwininfo), and the whole screen as a picture (imagemagick).
import { execFileSync } from "node:child_process";
import { decodePng } from "./png.mjs";

// The tree query fails when a window is destroyed while it is being walked
// (the launch window closing); asking again a moment later sees the settled tree.
function windowTree() {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
    } catch (e) {
      if (attempt >= 5) throw e;
      execFileSync("sleep", ["0.05"]);
    }
  }
}

// Every window the tree lists, with its absolute position.
export function windows() {
  const out = windowTree();
  const list = [];
  const re = /^\s+(0x[0-9a-f]+) (?:"([^"]*)"|\(has no name\)).*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)/;
  for (const line of out.split("\n")) {
    const m = line.match(re);
    if (m) list.push({ id: m[1], name: m[2] ?? "", width: +m[3], height: +m[4], x: +m[5], y: +m[6] });
  }
  return list;
}

export function viewable(id) {
  try {
    return /Map State: IsViewable/.test(
      execFileSync("xwininfo", ["-id", id], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] }),
    );
  } catch {
    return false; // the window is gone
  }
}

// The viewable top-level window of the product with this size, if any.
export function shownWindow(width, height) {
  return windows().find((w) => w.name === "Orvane" && w.width === width && w.height === height && viewable(w.id));
}

export function screenPng() {
  return execFileSync("import", ["-window", "root", "PNG24:-"], { maxBuffer: 64 << 20 });
}

export function screen() {
  return decodePng(screenPng());
}

// The whole screen once two grabs in a row are the same: every window drawn.
export function settledScreenPng(app, { timeout = 10000 } = {}) {
  let last = null;
  return app.waitFor(
    () => {
      const now = screenPng();
      const same = last && last.equals(now);
      last = now;
      return same ? now : null;
    },
    { timeout, interval: 150 },
  );
}
