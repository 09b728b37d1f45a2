// The whole render road in the real application window (renderRoll into an
// export session, previews on as the export dialog has them) against each
// stage alone on the same frames: drawing plus read-back in the page, the
// page-to-host channel (one request per frame, and the slices the bridge
// sends), and the export session fed from memory (export_bench).
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/render.mjs [--frames N] [--uhd-only] [--hd-only]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { App, root } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";

// As web/src/shell/nativeBridge.ts slices a frame of this many bytes.
const frameSliceCount = (bytes) => Math.max(1, Math.min(8, Math.floor(bytes / (2 * 1024 * 1024))));

const arg = (name) => process.argv.includes(name);
const framesAt = process.argv.indexOf("--frames");
const frames = framesAt > 0 ? Number(process.argv[framesAt + 1]) : 48;
const sizes = [
  [1920, 1080],
  [3840, 2160],
].filter(([w]) => (arg("--uhd-only") ? w === 3840 : arg("--hd-only") ? w === 1920 : true));
const formats = ["h264", "prores4444", "dpx"];
const exportBench = join(root, "build", "export_bench");

const app = await App.launch();
const scratch = mkdtempSync(join(tmpdir(), "orvane-render-bench-"));
const probe = (name, ...a) => probeOf(app, "orvaneRender", name, ...a);
const f1 = (x) => x.toFixed(1).padStart(6);
try {
  await app.setScriptTimeout(1800000);
  await loadBundle(app, "render", "orvaneRender");
  console.log(`${frames} frames of the simple starter roll around its mid-scroll frame, ${(await import("node:os")).cpus().length} cores`);
  for (const [width, height] of sizes) {
    const roll = { kind: "simple", width, height, fps: 24, seconds: 10 };
    const plan = await probe("plan", roll);
    const mid = plan.picks.find((p) => p.label === "mid-scroll").frame;
    const window = { from: Math.max(0, Math.min(plan.total - frames, mid - frames / 2)), frames };
    const outDir = join(app.home, `bench-${width}`);

    const draw = await probe("drawAlone", roll, window);
    const single = await probe("channelAlone", width, height, frames, 1);
    const slices = frameSliceCount(width * height * 4);
    const channel = await probe("channelAlone", width, height, frames, slices);
    // The same frames as raw RGBA for the session alone: rendered once to a lossless sequence.
    const png = await probe("render", { ...roll, outDir, basename: "frames", formats: ["png"], window, quiet: true });
    if (png.error) throw new Error(png.error);
    const raw = join(scratch, `frames-${width}.rgba`);
    const seq = png.outputs[0].path;
    execFileSync("/usr/bin/ffmpeg", ["-v", "error", "-y", "-pattern_type", "glob", "-i", join(seq, "*.png"), "-f", "rawvideo", "-pix_fmt", "rgba", raw]);
    rmSync(seq, { recursive: true, force: true });

    console.log(
      `\n${width}x${height}   draw+read-back ${f1(draw.fps)} fps   channel: one request ${f1(single.fps)} fps (${single.gbps.toFixed(2)} GB/s), ` +
        `${slices} slices together ${f1(channel.fps)} fps (${channel.gbps.toFixed(2)} GB/s)`,
    );
    for (const format of formats) {
      const line = execFileSync(exportBench, ["--raw", raw, "--size", `${width}x${height}`, "--format", format]).toString();
      const session = Number(/([\d.]+) fps/.exec(line)[1]);
      const r = await probe("timedRender", { ...roll, outDir, basename: `road-${format}`, formats: [format], window });
      if (r.error) throw new Error(r.error);
      for (const n of readdirSync(outDir)) rmSync(join(outDir, n), { recursive: true, force: true });
      const road = (frames * 1000) / r.ms;
      const slowest = Math.min(draw.fps, channel.fps, session);
      const n = r.spent.writes;
      console.log(
        `  ${format.padEnd(11)} whole road ${f1(road)} fps   session alone ${f1(session)} fps   slowest stage ${f1(slowest)} fps   ` +
          `road/slowest ${(road / slowest).toFixed(2)}   (per frame: draw ${r.spent.draw / n | 0} ms, read ${r.spent.pixels / n | 0} ms, write ${r.spent.write / n | 0} ms; ${r.previews} previews)`,
      );
    }
    rmSync(raw, { force: true });
  }
} finally {
  await app.close();
  rmSync(scratch, { recursive: true, force: true });
}
