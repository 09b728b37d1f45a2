// Publishing a review version: the production goes (or is brought up to date)
// online, the roll is rendered as H.264 at each size of the proxy ladder,
// the files go to the proxies bucket and one versions row records what the
// review page needs. Under the busy gate from start to end.
import { layoutDoc } from "../layout/engine";
import { rollLayoutDoc } from "../layout/blocks";
import { chooseProxySize, proxyLadder, rowTimecodes, scrollMotion, type ProxyRung } from "../layout/proxies";
import { buildTimeline, timelineFrameCount } from "../layout/timeline";
import type { Roll } from "../model/roll";
import { renderRoll, type RenderProgress, type RenderedOutput } from "../render/renderRoll";
import { loadRollFonts } from "../render/renderRoll";
import { lintRoll } from "../rules/lint";
import { runBusy } from "../shell/busy";
import { invoke } from "../shell/invoke";
import type { ScaledCopy } from "../shell/nativeBridge";
import { backendUrl } from "./config";
import { backendClient, getSessionOrOffline, getSiteBase, noCloudMessage, notifySite, openUrl } from "./client";
import { rollContentHash, shareableRoll } from "./contentHash";
import { loadCloudLink, readCloudLinkRaw, saveCloudLink, updateCloudLink } from "./links";
import { assertLinkAccount, pushDocChecked } from "./push";
import { queueCloudWork } from "./queue";
import { recordVersion, type VersionRow } from "./versions";

export type PublishPhase = "preparing" | "encoder" | "rendering" | "uploading" | "recording" | "done";

export interface PublishProgress {
  phase: PublishPhase;
  frame: number;
  total: number;
}

export interface PublishOptions {
  shouldStop?: () => boolean;
  openBrowser?: boolean;
}

export interface Published {
  projectId: string;
  versionId: string;
  n: number;
  url: string;
}

export interface Rendition {
  width: number;
  height: number;
  path: string;
  stepPx: number;
}

/** What a publish needs of the host; the page's own by default. */
export interface PublishDeps {
  render(
    roll: Roll,
    outDir: string,
    basename: string,
    formats: string[],
    onProgress: (p: RenderProgress) => void,
    isCancelled: () => boolean,
    scaled: readonly ScaledCopy[],
  ): Promise<RenderedOutput[]>;
  proxyDir(): Promise<string>;
  upload(url: string, token: string, path: string, contentType: string): Promise<void>;
  openUrl(url: string): Promise<void>;
  loadFonts(roll: Roll): Promise<void>;
}

export const signInToPublish = "Sign in to publish a version for review.";
export const noReviewFile = "The review render produced no file.";

export const pageDeps: PublishDeps = {
  render: (roll, outDir, basename, formats, onProgress, isCancelled, scaled) =>
    renderRoll(roll, outDir, basename, formats, onProgress, isCancelled, null, scaled),
  proxyDir: () => invoke<string>("proxy_dir"),
  upload: async (url, token, path, contentType) => {
    await invoke<null>("upload_file", { url, token, path, contentType });
  },
  openUrl: (url) => openUrl(url),
  loadFonts: loadRollFonts,
};

const objectPath = (hostedId: string, versionId: string, rung: number, height: number) =>
  rung === 0 ? `${hostedId}/${versionId}.mp4` : `${hostedId}/${versionId}-${height}.mp4`;

interface Online {
  projectId: string;
  token: string;
  userId: string;
}

async function bringOnline(
  production: { id: string; name: string; roll: Roll },
  onProgress: (p: PublishProgress) => void,
): Promise<Online> {
  const c = backendClient();
  if (!c) throw new Error(noCloudMessage);
  const { session } = await getSessionOrOffline();
  if (!session) throw new Error(signInToPublish);
  const userId = session.user.id;
  await assertLinkAccount(production.id, userId);
  onProgress({ phase: "preparing", frame: 0, total: 0 });
  let link = await loadCloudLink(production.id);
  if (!link) {
    const { data, error } = await c
      .from("projects")
      .insert({ owner_id: userId, name: production.name.trim() || "Untitled", doc: shareableRoll(production.roll) })
      .select("id, doc_rev")
      .single();
    if (error) throw new Error(error.message);
    const row = data as { id: string; doc_rev: number };
    link = {
      ...((await readCloudLinkRaw(production.id)) ?? {}),
      projectId: row.id,
      docRev: row.doc_rev,
      account: userId,
    };
    delete link.pendingOnline;
    await saveCloudLink(production.id, link);
  }
  const at = link;
  await queueCloudWork(production.id, async () => {
    const docRev = await pushDocChecked(
      { ...production, updatedAt: Date.now() },
      (await loadCloudLink(production.id)) ?? at,
    );
    await updateCloudLink(production.id, { docRev });
  });
  return { projectId: at.projectId!, token: session.access_token, userId };
}

interface Rendered {
  rung: ProxyRung;
  file: string;
}

// One pass draws the first rung's frames and the host writes the smaller rungs
// by scaling those frames down: the ladder costs about one render, where a
// render per rung drew every frame again. The halvings are frame-exact, so each
// copy keeps its own rung's timeline.
async function renderLadder(
  deps: PublishDeps,
  roll: Roll,
  rungs: readonly ProxyRung[],
  hostedId: string,
  onProgress: (p: PublishProgress) => void,
  shouldStop: () => boolean,
): Promise<Rendered[]> {
  const dir = await deps.proxyDir();
  await deps.loadFonts(roll);
  const [first, ...smaller] = rungs;
  const name = (rung: ProxyRung) => `review-${hostedId}-${rung.height}`;
  const total = timelineFrameCount(first.timeline);
  const outputs = await deps.render(
    first.roll,
    dir,
    name(first),
    ["h264"],
    (p) => {
      if (p.phase === "encoder") onProgress({ phase: "encoder", frame: 0, total: 0 });
      else {
        const done = p.total > 0 ? Math.min(1, Math.max(0, p.frame / p.total)) : 0;
        onProgress({ phase: "rendering", frame: Math.round(done * total), total });
      }
    },
    shouldStop,
    smaller.map((rung) => ({ basename: name(rung), width: rung.width, height: rung.height })),
  );
  if (!outputs[0]?.path) throw new Error(noReviewFile);
  const out: Rendered[] = [];
  for (const [i, rung] of rungs.entries()) {
    const file = outputs[i]?.path;
    if (!file) break;
    out.push({ rung, file });
  }
  return out;
}

async function freshToken(fallback: string): Promise<string> {
  const { session } = await getSessionOrOffline();
  return session?.access_token ?? fallback;
}

/** Renders, uploads and records the roll as the production's next review version. */
export function createPublish(deps: PublishDeps) {
  return function publishReviewVersion(
    production: { id: string; name: string; roll: Roll },
    onProgress: (p: PublishProgress) => void = () => {},
    options: PublishOptions = {},
  ): Promise<Published> {
    return runBusy(async () => {
      const { roll } = production;
      const online = await bringOnline(production, onProgress);
      onProgress({ phase: "rendering", frame: 0, total: 0 });
      const timeline = buildTimeline(roll);
      const proxy = chooseProxySize(roll, timeline);
      const review = proxy.ok
        ? { roll: proxy.roll, timeline: proxy.timeline, width: proxy.width, height: proxy.height }
        : { roll, timeline, width: roll.config.width, height: roll.config.height };
      const rungs = proxyLadder(review);
      const versionId = crypto.randomUUID();
      const shouldStop = options.shouldStop ?? (() => false);
      const files = await renderLadder(deps, roll, rungs, online.projectId, onProgress, shouldStop);

      const docHash = await rollContentHash(roll);
      const lint = lintRoll(roll, layoutDoc(rollLayoutDoc(roll)), timeline).filter((f) => !f.fix && !f.question);
      onProgress({ phase: "uploading", frame: 0, total: 0 });
      const token = await freshToken(online.token);
      const renditions: Rendition[] = [];
      for (const [i, { rung, file }] of files.entries()) {
        const path = objectPath(online.projectId, versionId, i, rung.height);
        await deps.upload(`${backendUrl}/storage/v1/object/proxies/${path}`, token, file, "video/mp4");
        renditions.push({ width: rung.width, height: rung.height, path, stepPx: rung.stepPx });
      }

      onProgress({ phase: "recording", frame: 0, total: 0 });
      const row: VersionRow = {
        id: versionId,
        project_id: online.projectId,
        created_by: online.userId,
        doc_snapshot: shareableRoll(roll),
        doc_hash: docHash,
        storage_path: `${online.projectId}/${versionId}.mp4`,
        duration_seconds: timeline.totalDuration,
        fps: timeline.fps,
        row_timecodes: rowTimecodes(timeline),
        motion: scrollMotion(review.timeline),
        renditions: renditions.length > 1 ? renditions : null,
        lint_findings: lint,
      };
      const n = await recordVersion(row);
      await updateCloudLink(production.id, {
        projectId: online.projectId,
        lastVersion: n,
        lastHash: docHash,
        publishedAt: Date.now(),
      });
      onProgress({ phase: "done", frame: 0, total: 0 });
      await notifySite({ kind: "version_published", versionId });
      const url = `${getSiteBase().replace(/\/$/, "")}/p/${online.projectId}`;
      if (options.openBrowser !== false) await deps.openUrl(url).catch(() => {});
      return { projectId: online.projectId, versionId, n, url };
    });
  };
}

export const publishReviewVersion = createPublish(pageDeps);
