// Test-only entry of the publishing benchmark, built against the local
// backend: a two-minute UHD roll published as a review version through the
// product's own publish (each step timed), and beside it the baseline: the
// same 1080p frames exported as plain H.264 and the file uploaded.
import { getSessionOrOffline } from "../src/cloud/client";
import { backendUrl } from "../src/cloud/config";
import { createPublish, pageDeps, type PublishDeps, type PublishPhase } from "../src/cloud/publish";
import { chooseProxySize, proxyLadder } from "../src/layout/proxies";
import { buildTimeline, timelineFrameCount } from "../src/layout/timeline";
import { buildNewRoll, newId, newRollConfig, type Roll } from "../src/model";
import { renderRoll } from "../src/render/renderRoll";
import { invoke } from "../src/shell/invoke";

const productionId = "bench-publish";

// The full starter roll in UHD with a hundred names: about two minutes at its default speed.
function twoMinuteRoll(): Roll {
  const roll = buildNewRoll({ config: newRollConfig("tv"), kind: "full" });
  let person = 0;
  for (const b of roll.blocks) {
    if (b.type === "names") b.rows = Array.from({ length: 10 }, () => ({ id: newId("r"), name: `Person ${++person}` }));
  }
  return roll;
}

const roll = twoMinuteRoll();

function plan() {
  const timeline = buildTimeline(roll);
  const proxy = chooseProxySize(roll, timeline);
  if (!proxy.ok) throw new Error(`no review size: ${proxy.reason}`);
  const rungs = proxyLadder(proxy).map((r) => ({
    width: r.width,
    height: r.height,
    frames: timelineFrameCount(r.timeline),
  }));
  return { master: `${roll.config.width}x${roll.config.height}`, seconds: timeline.totalDuration, rungs };
}

const since = (t0: number) => performance.now() - t0;

/** The product's publish, with each render and upload timed and the time each phase began. */
async function publish() {
  const renders: { height: number; copies: number[]; ms: number }[] = [];
  const uploads: { ms: number; path: string }[] = [];
  const deps: PublishDeps = {
    ...pageDeps,
    async render(r, outDir, basename, formats, onProgress, isCancelled, scaled) {
      const t0 = performance.now();
      const out = await pageDeps.render(r, outDir, basename, formats, onProgress, isCancelled, scaled);
      renders.push({ height: r.config.height, copies: scaled.map((c) => c.height), ms: since(t0) });
      return out;
    },
    async upload(url, token, path, contentType) {
      const t0 = performance.now();
      await pageDeps.upload(url, token, path, contentType);
      uploads.push({ ms: since(t0), path });
    },
  };
  const phases: Partial<Record<PublishPhase, number>> = {};
  const t0 = performance.now();
  const out = await createPublish(deps)(
    { id: productionId, name: "Publish benchmark", roll },
    (p) => (phases[p.phase] ??= since(t0)),
    { openBrowser: false },
  );
  return { ms: since(t0), phases, renders, uploads, n: out.n, projectId: out.projectId };
}

/** The 1080p frames exported as plain H.264, as the export dialog renders them, then uploaded. */
async function exportAndUpload(projectId: string) {
  const timeline = buildTimeline(roll);
  const proxy = chooseProxySize(roll, timeline);
  if (!proxy.ok) throw new Error(`no review size: ${proxy.reason}`);
  const dir = await invoke<string>("proxy_dir");
  const t0 = performance.now();
  const [out] = await renderRoll(proxy.roll, dir, "bench-export", ["h264"], () => {});
  const renderMs = since(t0);
  const { session } = await getSessionOrOffline();
  if (!session) throw new Error("not signed in");
  const t1 = performance.now();
  await invoke<null>("upload_file", {
    url: `${backendUrl}/storage/v1/object/proxies/${projectId}/bench-export.mp4`,
    token: session.access_token,
    path: out.path,
    contentType: "video/mp4",
  });
  return { renderMs, uploadMs: since(t1), path: out.path };
}

// A publish outlasts one WebDriver call: the runner starts a job and asks for its outcome until it has one.
const jobs: Record<string, (...a: never[]) => Promise<unknown>> = { publish, exportAndUpload };
let job: { value?: unknown; error?: string } | null = null;
let done = false;

function begin(name: string, ...args: never[]) {
  done = false;
  job = null;
  jobs[name](...args).then(
    (value) => ((job = { value }), (done = true)),
    (e: unknown) => ((job = { error: e instanceof Error ? e.message : String(e) }), (done = true)),
  );
  return true;
}

const outcome = () => (done ? job : null);

(globalThis as { orvanePublishBench?: object }).orvanePublishBench = { plan, begin, outcome };
