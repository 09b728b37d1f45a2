// The whole render road in the real application window (renderRoll into an
// export session, previews on as the export dialog has them) against each
// stage alone on the same frames: drawing plus read-back in the page, the
// page-to-host channel (one request per frame, the slices the bridge sends,
// and those with as many frames in flight as the road keeps, the stage the
// road is held to; read by the host as it reads frames), the page's own share of each
// (read-back, posting), and the export session fed from memory (export_bench). For the frame
// sequences it also prints the rate the road wrote to disk beside a plain `dd`
// of the same bytes into the same folder, so the disk's own limit shows.
// The road's pace is counted from its first frame sent; its start, to then,
// is printed beside it.
// Beside the rates it prints the processor time each spends a frame (the app's
// processes; the session's own, as export_bench counts it): on a machine whose cores are taken by
// others the road gets a share of them, and its rate is that share over the
// sum of its stages' processor time however well they overlap.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/render.mjs [--frames N] [--uhd-only] [--hd-only]
//      [--formats key,key,...]
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { App, root } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import { processCpuSeconds } from "./webProcess.mjs";

const arg = (name) => process.argv.includes(name);
const framesAt = process.argv.indexOf("--frames");
const frames = framesAt > 0 ? Number(process.argv[framesAt + 1]) : 48;
const sizes = [
  [1920, 1080],
  [3840, 2160],
].filter(([w]) => (arg("--uhd-only") ? w === 3840 : arg("--hd-only") ? w === 1920 : true));
const formatsAt = process.argv.indexOf("--formats");
const formats =
  formatsAt > 0
    ? process.argv[formatsAt + 1].split(",")
    : ["h264", "dnxhr", "prores4444", "dpx", "dpx16", "tiff", "exr", "png"];
const sequences = new Set(["dpx", "dpx16", "tiff", "exr", "png"]);
const exportBench = join(root, "build", "export_bench");

// The road's disk rate over the whole render, and `dd` writing the same bytes
// (a frame file's mean size at a time) into the same folder, without and with a
// final flush to the disk.
function diskAgainstDd(folder, ms, outDir) {
  const sizes = readdirSync(folder).map((n) => statSync(join(folder, n)).size);
  const bytes = sizes.reduce((a, b) => a + b, 0);
  const dd = (sync) => {
    const target = join(outDir, "dd.bin");
    const t0 = process.hrtime.bigint();
    execFileSync("dd", [
      "if=/dev/zero",
      `of=${target}`,
      `bs=${Math.ceil(bytes / sizes.length)}`,
      `count=${sizes.length}`,
      "status=none",
      ...(sync ? ["conv=fdatasync"] : []),
    ]);
    const s = Number(process.hrtime.bigint() - t0) / 1e9;
    rmSync(target, { force: true });
    return bytes / s / 1e9;
  };
  const road = bytes / (ms / 1000) / 1e9;
  const plain = dd(false);
  return `\n  ${"".padEnd(11)} disk: road ${road.toFixed(2)} GB/s, dd ${plain.toFixed(2)} GB/s (road/dd ${(road / plain).toFixed(2)}), dd flushed ${dd(true).toFixed(2)} GB/s; ${(bytes / 1e6).toFixed(0)} MB in ${sizes.length} files`;
}

// Runs `work` and answers its result with the processor milliseconds it took a frame.
async function cpuPerFrame(n, read, work) {
  const before = read();
  const result = await work();
  return [result, ((read() - before) * 1000) / n];
}

const app = await App.launch();
const scratch = mkdtempSync(join(tmpdir(), "orvane-render-bench-"));
const probe = (name, ...a) => probeOf(app, "orvaneRender", name, ...a);
const f1 = (x) => x.toFixed(1).padStart(6);
try {
  await app.setScriptTimeout(1800000);
  await loadBundle(app, "render", "orvaneRender");
  console.log(
    `${frames} frames of the simple starter roll around its mid-scroll frame, ${(await import("node:os")).cpus().length} cores`,
  );
  for (const [width, height] of sizes) {
    const roll = { kind: "simple", width, height, fps: 24, seconds: 10 };
    const plan = await probe("plan", roll);
    const mid = plan.picks.find((p) => p.label === "mid-scroll").frame;
    const window = { from: Math.max(0, Math.min(plan.total - frames, mid - frames / 2)), frames };
    const outDir = join(app.home, `bench-${width}`);

    const appCpu = () => processCpuSeconds(app);
    const [draw, drawCpu] = await cpuPerFrame(frames, appCpu, () => probe("drawAlone", roll, window));
    const single = await probe("channelAlone", width, height, frames, 1);
    const slices = await probe("sliceCount", width * height * 4);
    const sequential = await probe("channelAlone", width, height, frames, slices);
    // The channel's stage as the road uses it: as many frames in flight as the road keeps, each in its slices.
    const inFlight = await probe("writesInFlight");
    const [channel, channelCpu] = await cpuPerFrame(frames, appCpu, () =>
      probe("channelAlone", width, height, frames, slices, inFlight),
    );
    // The same frames as raw RGBA for the session alone: rendered once to a lossless sequence.
    const png = await probe("render", { ...roll, outDir, basename: "frames", formats: ["png"], window, quiet: true });
    if (png.error) throw new Error(png.error);
    const raw = join(scratch, `frames-${width}.rgba`);
    const seq = png.outputs[0].path;
    execFileSync("/usr/bin/ffmpeg", [
      "-v",
      "error",
      "-y",
      "-pattern_type",
      "glob",
      "-i",
      join(seq, "*.png"),
      "-f",
      "rawvideo",
      "-pix_fmt",
      "rgba",
      raw,
    ]);
    rmSync(seq, { recursive: true, force: true });

    const page = await probe("pageStages", width, height, 12);
    console.log(
      `\n${width}x${height}   draw+read-back ${f1(draw.fps)} fps   channel: one request ${f1(single.fps)} fps (${single.gbps.toFixed(2)} GB/s), ` +
        `${slices} slices together ${f1(sequential.fps)} fps (${sequential.gbps.toFixed(2)} GB/s), ` +
        `${inFlight} frames of ${slices} slices in flight as the road sends them ${f1(channel.fps)} fps (${channel.gbps.toFixed(2)} GB/s; goal >= 1 GB/s)   load ${loadavg()[0].toFixed(1)}\n` +
        `  page per frame: read-back ${page.readMs.toFixed(1)} ms, a copy of its bytes ${page.copyMs.toFixed(1)} ms, ` +
        `posting its slices (the page's own share of the channel) ${channel.postMs.toFixed(1)} ms\n` +
        `  processor a frame: draw+read-back ${drawCpu.toFixed(0)} ms, channel ${channelCpu.toFixed(0)} ms`,
    );
    for (const format of formats) {
      const line = execFileSync(exportBench, [
        "--raw",
        raw,
        "--size",
        `${width}x${height}`,
        "--format",
        format,
      ]).toString();
      const session = Number(/([\d.]+) fps/.exec(line)[1]);
      const sessionCpu = (Number(/processor ([\d.]+) s/.exec(line)[1]) * 1000) / frames;
      const [r, roadCpu] = await cpuPerFrame(frames, appCpu, () =>
        probe("timedRender", { ...roll, outDir, basename: `road-${format}`, formats: [format], window }),
      );
      if (r.error) throw new Error(r.error);
      const disk = sequences.has(format) ? diskAgainstDd(r.outputs[0].path, r.ms, outDir) : "";
      for (const n of readdirSync(outDir)) rmSync(join(outDir, n), { recursive: true, force: true });
      // The road's pace is taken from its first frame sent: its start (the
      // drawing workers made and handed their faces, their first frame drawn
      // cold) is a wait of its own, printed beside.
      const whole = (frames * 1000) / r.ms;
      const road = (frames * 1000) / (r.ms - r.spent.startMs);
      const slowest = Math.min(draw.fps, channel.fps, session);
      const n = frames;
      const drawn = r.spent.worker
        ? `drawn on workers, the page waiting ${(r.spent.waited / n).toFixed(1)} ms`
        : `draw ${(r.spent.draw / n) | 0} ms, read ${(r.spent.pixels / n) | 0} ms`;
      console.log(
        `  ${format.padEnd(11)} whole road ${f1(road)} fps   session alone ${f1(session)} fps   slowest stage ${f1(slowest)} fps   ` +
          `road/slowest ${(road / slowest).toFixed(2)} (goal >= 0.9)   load ${loadavg()[0].toFixed(1)}   (per frame: ${drawn}, write ${(r.spent.write / n) | 0} ms; ${r.previews} previews)\n` +
          `  ${"".padEnd(11)} its start ${r.spent.startMs.toFixed(0)} ms to the first frame sent; with it, ${f1(whole)} fps, ${(whole / slowest).toFixed(2)} of the slowest stage\n` +
          `  ${"".padEnd(11)} processor a frame: road ${roadCpu.toFixed(0)} ms (${((roadCpu * whole) / 1000).toFixed(1)} cores busy), ` +
          `its stages ${(drawCpu + channelCpu + sessionCpu).toFixed(0)} ms (session alone ${sessionCpu.toFixed(0)} ms)` +
          disk,
      );
    }
    rmSync(raw, { force: true });
  }
} finally {
  await app.close();
  rmSync(scratch, { recursive: true, force: true });
}
