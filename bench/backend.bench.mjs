// The hosted backend through the client library against the local backend: the home listing's
// nested select over 1,000 productions, and a 5 MB roll pushed with its compare-and-set on doc_rev.
// Each figure stands beside a baseline measured in the same run: the same rows read, and the same
// document written, by a plain statement through the database driver. Prints milliseconds (median).
// Run: node bench/backend.bench.mjs
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { timedRuns, withClientChild } from "./backendRun.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const RUNS = 7;
const timed = (fn) => timedRuns(fn, RUNS);
const bigDoc = (tag) => ({
  tag,
  blocks: Array.from({ length: 16_500 }, (_, i) => ({
    id: `b${i}`,
    kind: "pairs",
    heading: `SECTION ${i}`,
    rows: [{ id: `r${i}`, role: "Role ".repeat(40), name: `N ${i}` }],
  })),
});

const LISTING =
  "id, name, updated_at, owner_id, archived_at, deletion_scheduled_for, episode_number, " +
  "season:seasons(id, number, deletion_scheduled_for, series(name)), " +
  "versions(n, approved_at, approval_requested_at, duration_seconds, approvals(approver_id, status))";

if (process.argv[2] === "--client") {
  // The client side, in a process that trusts the backend's CA.
  const webRequire = createRequire(path.join(root, "web/package.json"));
  const { createClient } = await import(pathToFileURL(webRequire.resolve("@supabase/supabase-js")).href);
  const { ORVANE_BACKEND_URL: url, ORVANE_BACKEND_PUBLISHABLE_KEY: key, ORVANE_TEST_SECRET: secret } = process.env;
  const hook = (route, body) =>
    fetch(`${url}/test/${route}`, {
      method: "POST",
      body: JSON.stringify(body),
      headers: { "X-Test-Secret": secret, "Content-Type": "application/json" },
    }).then((r) => r.json());
  const email = `bench.${Date.now()}@example.test`;
  const user = await hook("users", { email, password: "a long bench password" });
  class NoSocket {
    constructor() {
      throw new Error("no realtime");
    }
  }
  const sb = createClient(url, key, {
    realtime: { transport: NoSocket },
    auth: { persistSession: false, autoRefreshToken: false },
  });
  await sb.auth.signInWithPassword({ email, password: "a long bench password" });
  const rows = Array.from({ length: 1000 }, (_, i) => ({
    owner_id: user.id,
    name: `Production ${i}`,
    doc: { blocks: [{ id: "b1", rows: [] }] },
  }));
  const made = await sb.from("projects").insert(rows).select("id");
  if (made.error) throw new Error(made.error.message);
  const ids = made.data.map((r) => r.id);
  const versions = ids
    .filter((_, i) => i % 2 === 0)
    .map((id) => ({ project_id: id, created_by: user.id, n: 1, doc_snapshot: {}, duration_seconds: 90, fps: 24 }));
  await sb.from("versions").insert(versions);

  const listing = await timed(async () => {
    const { data, error } = await sb.from("projects").select(LISTING).order("updated_at", { ascending: false });
    if (error || data.length !== 1000) throw new Error(error?.message ?? `listed ${data.length}`);
  });
  const target = ids[0];
  let rev = 1;
  const docs = Array.from({ length: RUNS }, (_, i) => bigDoc(`client ${i}`));
  const push = await timed(async (i) => {
    const { data, error } = await sb
      .from("projects")
      .update({ doc: docs[i] })
      .eq("id", target)
      .eq("doc_rev", rev)
      .select("doc_rev");
    if (error || data.length !== 1) throw new Error(JSON.stringify(error) ?? "lost the compare-and-set");
    rev = data[0].doc_rev;
  });
  console.log(JSON.stringify({ owner: user.id, target, listing, push, size: JSON.stringify(bigDoc("x")).length }));
  process.exit(0);
}

await withClientChild(fileURLToPath(import.meta.url), async (b, got) => {
  const plainList = await timed(() =>
    b.sql(
      `select p.id, p.name, p.updated_at, p.owner_id, p.archived_at,
    p.deletion_scheduled_for, p.episode_number, p.season_id from public.projects p where p.owner_id = $1
    order by p.updated_at desc`,
      [got.owner],
    ),
  );
  const docs = Array.from({ length: RUNS }, (_, i) => bigDoc(`plain ${i}`));
  const plainPush = await timed((i) =>
    b.sql("update public.projects set doc = $2 where id = $1 returning doc_rev", [got.target, JSON.stringify(docs[i])]),
  );
  const row = (what, ms, base, goal) =>
    console.log(
      `${what.padEnd(48)} ${ms.toFixed(1).padStart(8)} ms   ` +
        `plain statement ${base.toFixed(1).padStart(8)} ms   (goal under ${goal} ms)`,
    );
  row("home listing, 1,000 productions, nested select", got.listing, plainList, 300);
  row(`push of a ${(got.size / 1e6).toFixed(1)} MB doc with compare-and-set`, got.push, plainPush, 500);
});
