// Production sync on the 500-section, 5,000-name roll against the local backend: one push through
// the production's queue (shareable roll, compare-and-set on doc_rev, link update), the content
// hash (canonical text on the page's thread, SHA-256), and the sync state that the editor reads
// every 20 s. The page's thread must not be held more than 16 ms by that periodic check: the
// longest stretch without a turn of the event loop is measured while it runs. Baselines from the
// same run: the same doc written by a bare compare-and-set through the client, JSON.stringify of
// the roll, and the longest stretch during a bare read of the two revisions.
// Run: node bench/sync.bench.mjs   (from the repository root, after scripts/deps)
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { median, timedRuns, withClientChild } from "./backendRun.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const RUNS = 7;
const timed = (fn) => timedRuns(fn, RUNS);

// The longest time the event loop went without a turn while `fn` ran.
async function longestBlock(fn) {
  let last = performance.now();
  let worst = 0;
  let on = true;
  const tick = () => {
    const now = performance.now();
    worst = Math.max(worst, now - last);
    last = now;
    if (on) setImmediate(tick);
  };
  setImmediate(tick);
  await fn();
  on = false;
  return worst;
}

async function client() {
  const { createServer } = await import(
    pathToFileURL(path.join(root, "web/node_modules/vite/dist/node/index.js")).href
  );
  const server = await createServer({
    root: path.join(root, "web"),
    configFile: false,
    logLevel: "error",
    server: { middlewareMode: true, hmr: false },
  });
  try {
    // The native host, as far as a push and the state need it: link files and production files.
    const { memoryHost } = await server.ssrLoadModule("/src/cloud/testComputer.ts");
    const host = memoryHost();
    const realFetch = globalThis.fetch;
    globalThis.fetch = async (url, init) => {
      const u = String(url);
      if (!u.startsWith("/ipc/")) return realFetch(url, init);
      try {
        const answer = await host.invoke(decodeURIComponent(u.slice(5)), JSON.parse(String(init.body)));
        return new Response(JSON.stringify(answer ?? null), { headers: { "Content-Type": "application/json" } });
      } catch (e) {
        return new Response(String(e), { status: 400 });
      }
    };
    const items = new Map();
    globalThis.localStorage = {
      getItem: (k) => items.get(k) ?? null,
      setItem: (k, v) => items.set(k, String(v)),
      removeItem: (k) => items.delete(k),
    };
    // Node 20 has no WebSocket; the client's realtime half is never used here.
    globalThis.WebSocket ??= class NoSocket {
      constructor() {
        throw new Error("no realtime");
      }
    };
    const cloud = await server.ssrLoadModule("/src/cloud/index.ts");
    const auth = await server.ssrLoadModule("/src/cloud/auth.ts");
    const { blankRoll, newDefaultRollConfig } = await server.ssrLoadModule("/src/model/index.ts");

    const { ORVANE_BACKEND_URL: url, ORVANE_TEST_SECRET: secret } = process.env;
    const email = `sync.bench.${Date.now()}@example.test`;
    await realFetch(`${url}/test/users`, {
      method: "POST",
      body: JSON.stringify({ email, password: "a long bench password" }),
      headers: { "X-Test-Secret": secret, "Content-Type": "application/json" },
    });
    await auth.passwordSignIn(email, "a long bench password");

    const blocks = [];
    for (let b = 0; b < 500; b++) {
      const rows = Array.from({ length: 10 }, (_, r) => ({
        id: `r${b}_${r}`,
        role: r % 3 === 0 ? `Role ${b}.${r}` : "",
        name: `Person Number ${b * 10 + r + 1}`,
      }));
      blocks.push({ id: `b${b}`, type: "pairs", heading: `SECTION ${b}`, rows });
    }
    const roll = { ...blankRoll(newDefaultRollConfig()), blocks };
    const edited = (i) => ({
      ...roll,
      blocks: roll.blocks.map((b, j) => (j === 250 ? { ...b, heading: `EDITED ${i}` } : b)),
    });
    const production = { id: "bench-production", name: "Bench", updatedAt: Date.now(), roll };
    const hostedId = await cloud.putOnline(production);
    const c = cloud.backendClient();

    const rolls = Array.from({ length: RUNS }, (_, i) => edited(i));
    const push = await timed(async (i) => {
      const outcome = await cloud.pushRollToCloud(production.id, rolls[i]);
      if (outcome !== "saved") throw new Error(`push: ${outcome}`);
    });
    let rev = (await cloud.loadCloudLink(production.id)).docRev;
    const bare = Array.from({ length: RUNS }, (_, i) => edited(100 + i));
    const barePush = await timed(async (i) => {
      const { data, error } = await c
        .from("projects")
        .update({ doc: bare[i] })
        .eq("id", hostedId)
        .eq("doc_rev", rev)
        .select("doc_rev");
      if (error || data.length !== 1) throw new Error(error?.message ?? "lost the compare-and-set");
      rev = data[0].doc_rev;
    });
    await cloud.setLinkDocRev(production.id, rev);

    const canonical = await timed(async (i) => cloud.canonicalJson(edited(200 + i)));
    const stringify = await timed(async (i) => JSON.stringify(edited(300 + i)));
    const hash = await timed(async (i) => cloud.rollContentHash(edited(400 + i)));
    const hashRolls = Array.from({ length: RUNS }, (_, i) => edited(450 + i));
    const hashBlocks = [];
    for (const r of hashRolls) hashBlocks.push(await longestBlock(() => cloud.rollContentHash(r)));

    // The periodic check on the roll the editor holds: the first after a change hashes it, the rest reuse it.
    const shown = edited(500);
    const firstCheck = await longestBlock(() => cloud.cloudStatus(production.id, shown));
    const checks = [];
    for (let i = 0; i < RUNS; i++) checks.push(await longestBlock(() => cloud.cloudStatus(production.id, shown)));
    const bareReads = [];
    for (let i = 0; i < RUNS; i++) {
      bareReads.push(
        await longestBlock(() => c.from("projects").select("sheet_rev, doc_rev").eq("id", hostedId).maybeSingle()),
      );
    }
    const checkTime = await timed(() => cloud.cloudStatus(production.id, shown));
    c.auth.stopAutoRefresh();
    return {
      size: JSON.stringify(roll).length,
      push,
      barePush,
      canonical,
      stringify,
      hash,
      hashBlock: median(hashBlocks),
      firstCheck,
      check: median(checks),
      worstCheck: Math.max(...checks),
      bareRead: median(bareReads),
      checkTime,
    };
  } finally {
    await server.close();
  }
}

if (process.argv[2] === "--client") {
  for (const [k, v] of Object.entries({
    VITE_BACKEND_URL: process.env.ORVANE_BACKEND_URL,
    VITE_BACKEND_PUBLISHABLE_KEY: process.env.ORVANE_BACKEND_PUBLISHABLE_KEY,
    VITE_SITE_BASE: process.env.ORVANE_SITE_BASE,
  })) {
    process.env[k] = v;
  }
  console.log(JSON.stringify(await client()));
  process.exit(0);
}

await withClientChild(fileURLToPath(import.meta.url), async (_b, got) => {
  const row = (what, ms, base, baseName) =>
    console.log(
      `${what.padEnd(52)} ${ms.toFixed(1).padStart(8)} ms   ${baseName.padEnd(34)} ${base.toFixed(1).padStart(8)} ms`,
    );
  console.log(`roll: 500 sections, 5,000 names, ${(got.size / 1e6).toFixed(2)} MB as JSON`);
  row("push through the queue (compare-and-set, link)", got.push, got.barePush, "bare compare-and-set, same doc");
  row("canonical text of the roll in one piece", got.canonical, got.stringify, "JSON.stringify of the roll");
  row("content hash (canonical text in slices, SHA-256)", got.hash, got.stringify, "JSON.stringify of the roll");
  row("longest page-thread block while hashing", got.hashBlock, got.canonical, "canonical text in one piece");
  row("sync state, whole check (hash memoised)", got.checkTime, got.bareRead, "longest block, bare read");
  row(
    "longest page-thread block, first check after a change",
    got.firstCheck,
    got.bareRead,
    "longest block, bare read",
  );
  row("longest page-thread block, periodic check (median)", got.check, got.bareRead, "longest block, bare read");
  row("longest page-thread block, periodic check (worst)", got.worstCheck, got.bareRead, "longest block, bare read");
  console.log("goal: the periodic check holds the page's thread at most 16 ms");
});
