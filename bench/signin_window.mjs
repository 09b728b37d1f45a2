// The sign-in stage's processor cost while the account gate is up, in the
// program built against the local backend (build/orvane-local-cloud): the
// share of one core the app's processes use over 10 s with the credits rolling
// and the grain running, beside the same gate with reduced motion asked for
// (the stage still) and the shipped build idle at home.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/signin_window.mjs
import { App } from "../e2e/harness.mjs";
import { backendPort, binary, certDir, prepareCertificates, publishableKey, sitePort } from "../e2e/localCloud.mjs";
import { start } from "../backend/local/index.mjs";
import { beside, processCpuSeconds } from "./webProcess.mjs";

const seconds = Number(process.env.BENCH_SECONDS) || 10;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// GTK's own switch for animations, which the web view reports as reduced motion.
const still = { ".config/gtk-3.0/settings.ini": "[Settings]\ngtk-enable-animations=false\n" };

async function coreShare(launch, shown) {
  const app = await App.launch(launch);
  try {
    await app.waitFor(() => app.execute(shown), { timeout: 60000 });
    await sleep(2000);
    const before = processCpuSeconds(app);
    await sleep(seconds * 1000);
    return ((processCpuSeconds(app) - before) / seconds) * 100;
  } finally {
    await app.close();
  }
}

await prepareCertificates();
const backend = await start({ backendPort, sitePort, publishableKey, certDir });
try {
  const gate = "return !!document.querySelector('.signin-stage.ready')";
  const rolling = await coreShare({ binary }, gate);
  const reduced = await coreShare(
    { binary, files: still },
    "return !!document.querySelector('.signin-stage.ready.still')",
  );
  const home = await coreShare({}, "return !!document.querySelector('.home-title')");
  console.log(
    `load: ${(await import("node:os"))
      .loadavg()
      .map((l) => l.toFixed(1))
      .join(" ")} (1, 5, 15 min)`,
  );
  console.log(beside("gate with the stage rolling, % of one core", rolling, reduced, "well under 100"));
  console.log(beside("shipped build idle at home, % of one core", home, reduced, "for comparison"));
} finally {
  await backend.stop();
}
