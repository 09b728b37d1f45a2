// @vitest-environment jsdom
// Publishing against the local backend. The render and the native upload are
// the host's; here a small file stands in for the encoder's output and the
// storage client uploads it, so the rest of the publish is the product's own.
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { blankRoll, newRollConfig, type Roll } from "../model/roll";
import { RenderCancelled } from "../render/renderRoll";
import type { PublishDeps, PublishProgress } from "./publish";
import { hook, testAddress, testPassword, type TestBackend } from "./testBackend";
import { signedInEditor, stopEditor, type SignedInEditor } from "./testComputer";

let editor: SignedInEditor;
let b: TestBackend;
let m: SignedInEditor["cloud"];
let publish: typeof import("./publish");
let versions: typeof import("./versions");
let hash: typeof import("./contentHash");
let owner: string;
let links: Map<string, string>;
const dir = mkdtempSync(join(tmpdir(), "orvane-publish-"));
const opened: string[] = [];
// Each render pass: its own file and the scaled copies it was asked for.
const rendered: { basename: string; width: number; scaled: string[] }[] = [];

function deps(stopAfter = Infinity): PublishDeps {
  return {
    async render(roll, outDir, basename, _formats, onProgress, isCancelled, scaled) {
      rendered.push({ basename, width: roll.config.width, scaled: scaled.map((c) => `${c.basename} ${c.width}`) });
      for (let f = 0; f <= 4; f++) {
        if (f >= stopAfter && isCancelled()) throw new RenderCancelled();
        onProgress({ frame: f, total: 4, phase: "render" });
      }
      return [basename, ...scaled.map((c) => c.basename)].map((name) => {
        const path = join(outDir, `${name}.mp4`);
        writeFileSync(path, `not really a film ${name}`);
        return { format: "h264", path };
      });
    },
    proxyDir: async () => dir,
    async upload(url, _token, path, contentType) {
      const object = url.split("/storage/v1/object/proxies/")[1];
      const { error } = await m.client
        .backendClient()!
        .storage.from("proxies")
        .upload(object, readFileSync(path), { contentType, upsert: true });
      if (error) throw new Error(error.message);
    },
    openUrl: async (url) => void opened.push(url),
    loadFonts: async () => {},
  };
}

function theRoll(): Roll {
  return {
    ...blankRoll(newRollConfig()),
    config: { ...newRollConfig(), width: 1920, height: 1080, fps: 24 },
    blocks: [{ id: "cast", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "Lead", name: "Ann Lee" }] }],
  };
}

beforeAll(async () => {
  editor = await signedInEditor("publisher");
  ({ b, cloud: m, links, userId: owner } = editor);
  publish = await import("./publish");
  versions = await import("./versions");
  hash = await import("./contentHash");
});

afterAll(() => stopEditor(editor));

describe("publishReviewVersion", () => {
  it("puts a production online, renders the ladder, uploads it and records version 1", async () => {
    const seen: PublishProgress["phase"][] = [];
    const roll = theRoll();
    const run = publish.createPublish(deps());
    const out = await run({ id: "first", name: "  ", roll }, (p) => {
      if (seen.at(-1) !== p.phase) seen.push(p.phase);
    });
    expect(out.n).toBe(1);
    expect(seen).toEqual(["preparing", "rendering", "uploading", "recording", "done"]);
    expect(opened.at(-1)).toBe(out.url);
    expect(out.url).toMatch(new RegExp(`/p/${out.projectId}$`));

    const [project] = await b.sql("select name, doc_rev, owner_id from public.projects where id = $1", [out.projectId]);
    expect(project).toMatchObject({ name: "Untitled", owner_id: owner, doc_rev: 2 });
    const [row] = await b.sql("select * from public.versions where id = $1", [out.versionId]);
    expect(row).toMatchObject({ n: 1, project_id: out.projectId, doc_hash: await hash.rollContentHash(roll) });
    expect(row.storage_path).toBe(`${out.projectId}/${out.versionId}.mp4`);
    const renditions = row.renditions as { width: number; height: number; path: string }[];
    expect(renditions.map((r) => `${r.width}x${r.height}`)).toEqual(["1920x1080", "960x540", "480x270"]);
    expect(renditions[1].path).toBe(`${out.projectId}/${out.versionId}-540.mp4`);
    // The whole ladder in one pass: the first rung drawn, the smaller ones scaled from its frames.
    expect(rendered.at(-1)).toEqual({
      basename: `review-${out.projectId}-1080`,
      width: 1920,
      scaled: [`review-${out.projectId}-540 960`, `review-${out.projectId}-270 480`],
    });
    const objects = await b.sql("select name from storage.objects where bucket_id = 'proxies' order by name");
    expect(objects.map((o) => o.name)).toEqual(expect.arrayContaining([row.storage_path, renditions[1].path]));

    const link = JSON.parse(links.get("first")!);
    expect(link).toMatchObject({ projectId: out.projectId, docRev: 2, lastVersion: 1, lastHash: row.doc_hash });

    const again = await run({ id: "first", name: "Film", roll }, () => {}, { openBrowser: false });
    expect(again.n).toBe(2);
  });

  it("stopped during the render ends with the driver's words and records nothing", async () => {
    let stop = false;
    const run = publish.createPublish(deps(2));
    const err = await run(
      { id: "stopped", name: "Stopped", roll: theRoll() },
      (p) => {
        if (p.phase === "rendering" && p.frame > 0) stop = true;
      },
      { shouldStop: () => stop, openBrowser: false },
    ).catch((e: Error) => e);
    expect(err).toMatchObject({ message: "Render canceled." });
    const link = JSON.parse(links.get("stopped")!);
    const [project] = await b.sql("select doc_rev from public.projects where id = $1", [link.projectId]);
    expect(project.doc_rev).toBe(link.docRev);
    expect(await b.sql("select 1 from public.versions where project_id = $1", [link.projectId])).toEqual([]);
  });

  it("signed out asks to sign in", async () => {
    const email = testAddress("later");
    await m.auth.signOutAccount();
    const run = publish.createPublish(deps());
    await expect(run({ id: "nobody", name: "X", roll: theRoll() })).rejects.toThrow(publish.signInToPublish);
    await hook(b, "users", { email, password: testPassword });
    await m.auth.passwordSignIn(email, testPassword);
  });
});

describe("version numbers", () => {
  it("two publishes recording at once end with n and n + 1", async () => {
    const { data } = await m.client
      .backendClient()!
      .from("projects")
      .insert({ owner_id: (await m.client.currentUserId())!, name: "Race", doc: {} })
      .select("id")
      .single();
    const row = (id: string) => ({
      id,
      project_id: data!.id as string,
      created_by: "",
      doc_snapshot: theRoll(),
      doc_hash: "x",
      storage_path: "p",
      duration_seconds: 1,
      fps: 24,
      row_timecodes: {},
      motion: null,
      renditions: null,
      lint_findings: [],
    });
    const me = (await m.client.currentUserId())!;
    const both = await Promise.all(
      [crypto.randomUUID(), crypto.randomUUID()].map((id) => versions.recordVersion({ ...row(id), created_by: me })),
    );
    expect(both.sort()).toEqual([1, 2]);
    expect(await versions.nextVersionNumber(data!.id)).toBe(3);
  });

  it("approvedVersionDrift names the newest signed-off version and whether the roll moved on", async () => {
    const run = publish.createPublish(deps());
    const roll = theRoll();
    const out = await run({ id: "approved", name: "Signed", roll }, () => {}, { openBrowser: false });
    expect(await versions.approvedVersionDrift("approved", roll)).toBeNull();
    await hook(b, "approve-version", { versionId: out.versionId });
    expect(await versions.approvedVersionDrift("approved", roll)).toEqual({ version: 1, drifted: false });
    const changed = { ...roll, blocks: [{ ...roll.blocks[0], heading: "THE CAST" }] };
    expect(await versions.approvedVersionDrift("approved", changed)).toEqual({ version: 1, drifted: true });
    expect(await versions.approvedVersionDrift("not linked", roll)).toBeNull();
  });
});
