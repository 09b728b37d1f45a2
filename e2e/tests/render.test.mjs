// The first whole render in the real window: a starter roll drawn frame by
// frame in the web view and streamed into one export session holding an H.264
// review copy, a ProRes 4444 master and a 10-bit DPX sequence; each delivery
// read back by ffprobe and its frames compared with the preview's drawing.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { decodePng } from "../png.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { encodersWriting } from "../procs.mjs";

const roll = { kind: "simple", width: 1920, height: 1080, fps: 24, seconds: 10, picture: true };
const total = 240;
const formats = ["h264", "prores4444", "dpx"];

let loaded = false;
async function ready(app) {
  if (!loaded) {
    await app.setScriptTimeout(300000);
    await loadBundle(app, "render", "orvaneRender");
    loaded = true;
  }
}
const probe = (app, name, ...args) => probeOf(app, "orvaneRender", name, ...args);

function ffprobe(file, ...args) {
  const out = execFileSync("/usr/bin/ffprobe", ["-v", "error", "-of", "json", ...args, file], { maxBuffer: 1 << 26 });
  return JSON.parse(out.toString());
}

function videoStream(file) {
  return ffprobe(file, "-count_frames", "-show_streams", "-show_format").streams.find((s) => s.codec_type === "video");
}

// One decoded frame as 8-bit RGBA.
function decoded(input, frame) {
  const args = ["-v", "error", "-i", input];
  if (frame !== null) args.push("-vf", `select=eq(n\\,${frame})`, "-fps_mode", "passthrough", "-frames:v", "1");
  args.push("-f", "rawvideo", "-pix_fmt", "rgba", "-");
  return execFileSync("/usr/bin/ffmpeg", args, { maxBuffer: 1 << 26 });
}

function difference(a, b) {
  assert.equal(a.length, b.length);
  let max = 0;
  let sum = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i] - b[i]);
    if (d > max) max = d;
    sum += d;
  }
  return { max, mean: sum / a.length };
}

export const tests = [
  {
    name: "a ten-second starter roll renders to H.264, ProRes 4444 and DPX in one session, frames as previewed",
    async run(app) {
      await ready(app);
      const outDir = join(app.home, "Renders");
      const plan = await probe(app, "plan", roll);
      assert.equal(plan.total, total);
      assert.deepEqual(
        plan.picks.map((p) => p.label),
        ["first", "card", "mid-scroll"],
      );
      const r = await probe(app, "render", { ...roll, outDir, basename: "Simple", formats, timecode: "01:00:00:00" });
      assert.ok(!r.error, r.error);
      console.log(
        `       ${total} frames in ${(r.ms / 1000).toFixed(1)} s (${((total * 1000) / r.ms).toFixed(1)} fps), ${r.previews} previews`,
      );
      assert.deepEqual(r.outputs, [
        { format: "h264", path: join(outDir, "Simple_review.mp4") },
        { format: "prores4444", path: join(outDir, "Simple.mov") },
        { format: "dpx", path: join(outDir, "Simple_dpx") },
      ]);
      // The encoder is installed here, so there is no download phase.
      assert.deepEqual(r.phases, ["render", "finalize"]);
      assert.equal(r.reports, total + 1);
      assert.deepEqual(r.lastReport.frame, total);
      // The last frame's picture is always taken; it arrives with the last frame's record or the closing one.
      assert.ok(r.lastPreviewAt >= total - 1, `last preview with the record of frame ${r.lastPreviewAt}`);
      assert.deepEqual(r.lastPreviewSize, [1280, 720]);
      assert.ok(r.previews <= r.ms / 200 + 2, `${r.previews} previews in ${r.ms} ms`);
      assert.equal(r.busyDuring, true);
      assert.equal(r.busyAfter, false);
      assert.deepEqual(
        readdirSync(outDir).filter((n) => n.startsWith(".")),
        [],
      );

      const movies = [
        ["Simple_review.mp4", "h264", "avc1"],
        ["Simple.mov", "prores", "ap4h"],
      ];
      for (const [file, codec, tag] of movies) {
        const s = videoStream(join(outDir, file));
        assert.equal(s.codec_name, codec, file);
        assert.equal(s.codec_tag_string, tag, file);
        assert.equal([s.width, s.height].join("x"), "1920x1080", file);
        assert.equal(s.r_frame_rate, "24/1", file);
        assert.equal(Number(s.nb_read_frames), total, file);
        assert.equal(s.color_primaries, "bt709", file);
      }
      assert.equal(videoStream(join(outDir, "Simple.mov")).tags.timecode, "01:00:00:00");
      const folder = join(outDir, "Simple_dpx");
      const names = readdirSync(folder).sort();
      assert.equal(names.length, total);
      assert.equal(names[0], "frame_0086400.dpx");
      assert.equal(names[total - 1], `frame_${String(86400 + total - 1).padStart(7, "0")}.dpx`);
      for (const k of [0, total - 1]) {
        const d = ffprobe(join(folder, names[k]), "-show_streams", "-show_frames");
        const s = d.streams[0];
        assert.equal(s.codec_name, "dpx");
        assert.equal([s.width, s.height, s.pix_fmt].join(" "), "1920 1080 gbrp10le");
        assert.equal(d.frames[0].tags.timecode, k === 0 ? "01:00:00:00" : "01:00:09:23");
      }

      for (const { label, frame } of plan.picks) {
        const drawn = decodePng(Buffer.from(await probe(app, "framePng", frame), "base64")).rgba;
        let ink = 0;
        for (let i = 0; i < drawn.length; i += 4) if (drawn[i] + drawn[i + 1] + drawn[i + 2] > 300) ink++;
        assert.ok(ink > 2000, `${label} frame ${frame} shows credits (${ink} bright pixels)`);
        // 12-bit 4:4:4 ProRes and 10-bit DPX each give back the drawn 8-bit values within rounding.
        const fromMovie = difference(decoded(join(outDir, "Simple.mov"), frame), drawn);
        const fromDpx = difference(decoded(join(folder, names[frame]), null), drawn);
        console.log(
          `       ${label} frame ${frame}: ${ink} bright pixels; ProRes max ${fromMovie.max} mean ${fromMovie.mean.toFixed(4)}, DPX max ${fromDpx.max} mean ${fromDpx.mean.toFixed(4)}`,
        );
        assert.ok(fromMovie.max <= 4 && fromMovie.mean < 0.05, `${label}: ProRes differs ${JSON.stringify(fromMovie)}`);
        assert.ok(fromDpx.max <= 1, `${label}: DPX differs ${JSON.stringify(fromDpx)}`);
      }
    },
  },
  {
    name: "a render cancelled halfway leaves no partial output and no encoder process",
    async run(app) {
      await ready(app);
      const outDir = join(app.home, "Cancelled");
      let sawEncoder = false;
      let sawPartial = false;
      let done = false;
      const watching = (async () => {
        while (!done) {
          sawEncoder ||= encodersWriting(outDir).length > 0;
          sawPartial ||= existsSync(outDir) && readdirSync(outDir).some((n) => n.startsWith(".Cut"));
          await new Promise((r) => setTimeout(r, 50));
        }
      })();
      const r = await probe(app, "render", {
        ...roll,
        outDir,
        basename: "Cut",
        formats,
        timecode: "01:00:00:00",
        cancelAfter: total / 2,
      });
      done = true;
      await watching;
      assert.equal(r.error, "Render canceled.");
      assert.equal(r.name, "RenderCancelled");
      assert.equal(r.reports, total / 2);
      assert.equal(r.busyAfter, false);
      assert.ok(sawEncoder && sawPartial, `the render was under way (encoder ${sawEncoder}, partials ${sawPartial})`);
      assert.deepEqual(readdirSync(outDir), []);
      assert.deepEqual(encodersWriting(outDir), []);
    },
  },
];
