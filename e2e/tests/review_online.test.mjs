// Review online as an editor meets it, in the program built against the local
// backend: a small roll published as v1 (its proxies read back by ffprobe and
// its versions row checked), three edits by a reviewer and one by a guest
// reviewed in the sheet, one held and the rest taken, and v2 published
// without the held one, which still waits online.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, Skip, root } from "../harness.mjs";
import { atRest, clickAt, clickOn } from "../input.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  testHook,
} from "../localCloud.mjs";

const bodyText = (app) => app.execute("return document.body.innerText");
const waitText = (app, want, timeout = 60000) =>
  app.waitFor(async () => (await bodyText(app)).includes(want), { timeout });
const shot = async (app, state) => {
  await atRest(app);
  await app.screenshot(`review-online-${state}`);
};

// A short HD roll, so each publish renders in seconds.
const production = {
  version: 3,
  id: "a11ce5",
  name: "Harbour Review",
  updatedAt: 1,
  roll: {
    version: 7,
    config: { width: 1280, height: 720, fps: 24, speed: { kind: "targetRuntime", seconds: 4 } },
    blocks: [
      {
        id: "cast",
        type: "pairs",
        heading: "CAST",
        rows: [
          { id: "r1", role: "Harbour Master", name: "Ann Lee" },
          { id: "r2", role: "Ferryman", name: "Bo Park" },
          { id: "r3", role: "Lighthouse Keeper", name: "Cy Dee" },
        ],
      },
      { id: "thanks", type: "names", heading: "THANKS", rows: [{ id: "t1", name: "Dana Fox" }] },
    ],
  },
};

// The checkbox of the review row that reads `text`, clicked where it is drawn.
async function toggleRow(app, text) {
  const at = await app.waitFor(() =>
    app.execute(
      `const row = [...document.querySelectorAll('.sync-row')].find((r) => r.innerText.includes(arguments[0]));
       const box = row?.querySelector('input.sync-toggle');
       if (!box) return null;
       const r = box.getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      [text],
    ),
  );
  await clickAt(app, at);
}

function videoStream(file) {
  const out = execFileSync("/usr/bin/ffprobe", ["-v", "error", "-of", "json", "-count_frames", "-show_streams", file]);
  return JSON.parse(out.toString()).streams.find((s) => s.codec_type === "video");
}

const versionsOf = (b, hostedId) =>
  b.sql(
    "select id, n, doc_hash, renditions, storage_path, duration_seconds, fps, doc_snapshot::text as doc " +
      "from public.versions where project_id = $1 order by n",
    [hostedId],
  );

// The publish button's text: "Render and upload v<n>", with " anyway" while findings are open.
const publishLabel = (app) =>
  app.execute(
    `return [...document.querySelectorAll('.review-sheet button')]
       .find((b) => b.textContent.startsWith('Render and upload'))?.textContent`,
  );

async function publish(app, label, n) {
  await clickOn(app, ".review-sheet button", label);
  await app.waitFor(() => app.execute("return !!document.querySelector('.publish-bar')"), { timeout: 30000 });
  await waitText(app, `v${n} is up.`, 240000);
}

export const standalone = [
  {
    name: "review online: v1 published, a reviewer's and a guest's edits reviewed, one held, v2 without it",
    async run() {
      if (!existsSync(binary))
        throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
      await prepareCertificates();
      const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
      const b = await start({ backendPort, sitePort, publishableKey, certDir });
      const home = mkdtempSync(join(tmpdir(), "orvane-e2e-review-"));
      let app;
      try {
        const password = "a good long password";
        const email = `editor.${Date.now()}@example.test`;
        await testHook(b, "users", { email, password });
        const reviewer = await testHook(b, "users", { email: `rita.${Date.now()}@example.test`, password });
        await b.sql("update public.profiles set display_name = 'Rita Reviewer' where id = $1", [reviewer.id]);

        app = await App.launch({
          binary,
          home,
          files: { ".local/share/Orvane/projects/a11ce5.orvane": JSON.stringify(production) },
        });
        await signIn(app, email, password);
        await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === "Harbour Review", {
          timeout: 60000,
        });
        await clickOn(app, ".band-go", "Open");
        await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), {
          timeout: 30000,
        });

        // The sheet before anything is online.
        await clickOn(app, ".topbar button", "Review");
        await app.waitFor(() => app.execute("return !!document.querySelector('.review-sheet .rpm')"));
        const first = await bodyText(app);
        assert.ok(/Not online yet\.|Nobody has anything to look at yet\./.test(first), first);
        await shot(app, "first");

        // v1: the ladder rendered, uploaded, recorded.
        const v1Label = await publishLabel(app);
        assert.match(v1Label, /^Render and upload v1( anyway)?$/);
        await publish(app, v1Label, 1);
        await shot(app, "v1-up");
        const [project] = await b.sql("select id from public.projects where name = 'Harbour Review'");
        const hostedId = project.id;
        const [v1] = await versionsOf(b, hostedId);
        assert.equal(v1.n, 1);
        assert.match(v1.doc_hash, /^[0-9a-f]{64}$/);
        assert.equal(v1.storage_path, `${hostedId}/${v1.id}.mp4`);
        const frames = Math.round(v1.duration_seconds * v1.fps);
        const rungs = v1.renditions ?? [{ path: v1.storage_path }];
        const proxies = join(home, ".local/share/Orvane/cloud/proxies");
        const files = readdirSync(proxies).filter((f) => f.startsWith(`review-${hostedId}-`));
        assert.equal(files.length, rungs.length, files.join(", "));
        for (const f of files) {
          const s = videoStream(join(proxies, f));
          assert.equal(s.codec_name, "h264");
          assert.equal(s.height, Number(/-(\d+)_review\.mp4$/.exec(f)?.[1]));
          assert.equal(Number(s.nb_read_frames), frames);
          if (v1.renditions)
            assert.ok(
              rungs.some((r) => r.width === s.width && r.height === s.height),
              f,
            );
        }
        const stored = await b.sql("select name from storage.objects where bucket_id = 'proxies'");
        for (const r of rungs)
          assert.ok(
            stored.some((o) => o.name === r.path),
            `${r.path} not uploaded`,
          );

        // A reviewer stages three edits and a guest one.
        await testHook(b, "members", { projectId: hostedId, userId: reviewer.id, role: "reviewer" });
        const stage = (edit, as) => testHook(b, "stage-edit", { projectId: hostedId, edit, ...(as ? { as } : {}) });
        const cast = { block_id: "cast", field: "name" };
        await stage({ ...cast, row_id: "r1", old_value: "Ann Lee", new_value: "Ann Leigh" }, reviewer.id);
        await stage(
          { ...cast, row_id: "r2", field: "role", old_value: "Ferryman", new_value: "Ferry Captain" },
          reviewer.id,
        );
        await stage({ ...cast, row_id: "r4", old_value: "", new_value: "Eli Moss", after_row_id: "r3" }, reviewer.id);
        await stage({ block_id: "thanks", field: "heading", old_value: "THANKS", new_value: "SPECIAL THANKS" });

        // Open again: the sheet reads the edits that wait and reviews them.
        await clickOn(app, ".sheet-close");
        await clickOn(app, ".topbar button", "Review");
        await waitText(app, "4 browser edits are not in this roll.");
        await shot(app, "edits-waiting");
        await clickOn(app, ".review-sheet button", "Review 4 edits");
        await app.waitFor(() => app.execute("return document.querySelectorAll('.sync-row').length === 4"));
        const listed = await app.execute("return document.querySelector('.sync-review').innerText");
        for (const want of ["Ann Leigh", "Ferry Captain", "Eli Moss", "SPECIAL THANKS", "Rita Reviewer", "A guest"]) {
          assert.ok(listed.includes(want), `the review lacks ${want}: ${listed}`);
        }
        await shot(app, "review");

        // Hold the role change, take the rest.
        await toggleRow(app, "Ferry Captain");
        await app.waitFor(() =>
          app.execute(
            `return !!document.querySelector('.sync-row.off')
             && document.querySelector('.sync-foot .btn-primary').textContent === 'Accept 3, hold 1'`,
          ),
        );
        await shot(app, "one-held");
        await clickOn(app, ".sync-foot button", "Accept 3, hold 1");
        await waitText(app, "3 browser edits merged. The render will include them.");
        await shot(app, "merged");
        // The roll took them: its saved file has them.
        const saved = join(home, ".local/share/Orvane/projects/a11ce5.orvane");
        await app.waitFor(() => {
          const text = readFileSync(saved, "utf8");
          return text.includes("Ann Leigh") && text.includes("Eli Moss") && !text.includes("Ferry Captain");
        });
        const open = await b.sql(
          "select new_value, held_at is not null as held from public.staged_edits " +
            "where project_id = $1 and applied_at is null",
          [hostedId],
        );
        assert.deepEqual(open, [{ new_value: "Ferry Captain", held: true }]);

        // v2 takes the merged credits and declines the held one.
        const v2Label = await publishLabel(app);
        assert.match(v2Label, /^Render and upload v2( anyway)?$/);
        await publish(app, v2Label, 2);
        await shot(app, "v2-up");
        const [, v2] = await versionsOf(b, hostedId);
        assert.equal(v2.n, 2);
        assert.ok(v2.doc.includes("Ann Leigh") && v2.doc.includes("Eli Moss") && v2.doc.includes("SPECIAL THANKS"));
        assert.ok(!v2.doc.includes("Ferry Captain"), "the held edit went into v2");
        assert.notEqual(v2.doc_hash, v1.doc_hash);
      } catch (e) {
        if (e instanceof Skip) throw e;
        await app?.screenshot("review-online-failed").catch(() => {});
        const shown = await app?.execute("return document.body.innerText").catch(() => "");
        throw new Error(`${e.message}\nthe window read: ${String(shown).slice(0, 800)}`, { cause: e });
      } finally {
        await app?.close();
        await b.stop();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
