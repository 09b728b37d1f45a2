// Publishing a review version of a two-minute UHD roll (its review copy is
// 1080p) in the program built against the local backend, beside the baseline
// measured in the same run: the same 1080p frames as a plain H.264 export plus
// the upload of that file. Publish and baseline alternate, a round each; every
// figure carries the machine's load when it was taken.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/publish_window.mjs [--rounds N]
import { existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, root } from "../e2e/harness.mjs";
import { loadBundle, probeOf } from "../e2e/drawBundle.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  testHook,
} from "../e2e/localCloud.mjs";

const roundsAt = process.argv.indexOf("--rounds");
const rounds = roundsAt > 0 ? Number(process.argv[roundsAt + 1]) : 2;
const s = (ms) => `${(ms / 1000).toFixed(1)} s`;
const load = () => `load ${loadavg()[0].toFixed(1)}`;
const mb = (paths) => (paths.reduce((a, p) => a + statSync(p).size, 0) / 1e6).toFixed(0);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

if (!existsSync(binary)) {
  console.error(`no program built against the local backend (${binary}; a tests-on build makes it)`);
  process.exit(1);
}
await prepareCertificates();
const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
const b = await start({ backendPort, sitePort, publishableKey, certDir });
const home = mkdtempSync(join(tmpdir(), "orvane-bench-publish-"));
// The bundle's cloud modules are built with the addresses compiled into that program.
process.env.VITE_BACKEND_URL = `https://127.0.0.1:${backendPort}`;
process.env.VITE_BACKEND_PUBLISHABLE_KEY = publishableKey;
process.env.VITE_SITE_BASE = `https://127.0.0.1:${sitePort}`;
let app;
try {
  const email = `bench.${Date.now()}@example.test`;
  const password = "a good long password";
  await testHook(b, "users", { email, password });
  app = await App.launch({ binary, home });
  await signIn(app, email, password);
  await app.setScriptTimeout(3600000);
  await loadBundle(app, "publishBench", "orvanePublishBench");
  const probe = (name, ...a) => probeOf(app, "orvanePublishBench", name, ...a);
  // Each job runs in the page; the runner asks every second whether it has ended.
  const run = async (name, ...a) => {
    await probe("begin", name, ...a);
    for (;;) {
      const out = await probe("outcome");
      if (out?.error) throw new Error(`${name}: ${out.error}`);
      if (out) return out.value;
      await new Promise((r) => setTimeout(r, 1000));
    }
  };
  const plan = await probe("plan");
  console.log(
    `${plan.master} roll of ${plan.seconds.toFixed(1)} s; review ladder ${plan.rungs.map((r) => `${r.width}x${r.height}`).join(", ")} ` +
      `(${plan.rungs[0].frames} frames each); ${cpus().length} cores, ${load()}`,
  );
  const ratios = [];
  for (let round = 1; round <= rounds; round++) {
    const p = await run("publish");
    const publishLoad = load();
    const rendered = p.renders.reduce((a, r) => a + r.ms, 0);
    const uploaded = p.uploads.reduce((a, u) => a + u.ms, 0);
    console.log(
      `round ${round} publish v${p.n}: ${s(p.ms)} (${publishLoad}) = renders ${p.renders.map((r) => `${[r.height, ...r.copies].map((h) => `${h}p`).join("+")} ${s(r.ms)}`).join(" + ")}, ` +
        `uploads ${s(uploaded)} (${p.uploads.length} files, ${mb(p.uploads.map((u) => u.path))} MB), ` +
        `the rest ${s(p.ms - rendered - uploaded)} (rendering began at ${s(p.phases.rendering ?? 0)}, recording took ${s(p.ms - (p.phases.recording ?? p.ms))})`,
    );
    const e = await run("exportAndUpload", p.projectId);
    const baseline = e.renderMs + e.uploadMs;
    console.log(
      `round ${round} baseline: ${s(baseline)} (${load()}) = plain H.264 export ${s(e.renderMs)} + upload ${s(e.uploadMs)} (${mb([e.path])} MB)`,
    );
    ratios.push(p.ms / baseline);
    console.log(`round ${round} publish / (export + upload): ${(p.ms / baseline).toFixed(2)} (goal ≤ 1.1)`);
  }
  console.log(
    `median publish / (export + upload) over ${rounds} rounds: ${median(ratios).toFixed(2)} (goal ≤ 1.1), ${load()}`,
  );
} finally {
  await app?.close();
  await b.stop();
  rmSync(home, { recursive: true, force: true });
}
