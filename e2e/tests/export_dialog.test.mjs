// The export dialog as a new user meets it: a production is opened, Export
// chosen, ProRes 4444 and a folder picked, the render watched to the end and
// its file read back by ffprobe; exporting again to the same name asks before
// replacing; an H.264 render cancelled halfway leaves nothing behind, and
// neither does quitting during one. The
// folder dialog and the file manager are answered at the shell seam.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { App } from "../harness.mjs";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { centreOf, clickAt, painted } from "../input.mjs";
import { encodersWriting } from "../procs.mjs";

const editor = (app, name, ...args) => probeOf(app, "orvaneEditor", name, ...args);

// Answers the folder dialog with window.__nextPath and notes what the file manager was asked to show.
const stubShell = `
  if (!window.__shellStubbed) {
    window.__shellStubbed = true;
    window.__revealed = [];
    const real = window.fetch.bind(window);
    const ipc = (n) => '/ipc/' + encodeURIComponent(n);
    window.fetch = async (url, init) => {
      const reply = (v) => new Response(JSON.stringify(v), { headers: { 'Content-Type': 'application/json' } });
      if (String(url) === ipc('plugin:dialog|open')) {
        window.__asked = JSON.parse(init.body);
        return reply(window.__nextPath ?? null);
      }
      if (String(url) === ipc('plugin:opener|reveal_item_in_dir')) {
        window.__revealed.push(JSON.parse(init.body).path);
        return reply(null);
      }
      return real(url, init);
    };
  }
  return true;`;

async function click(app, selector, text) {
  const at = await app.waitFor(() =>
    app
      .execute(
        `const el = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1] && !e.disabled);
       return !!el;`,
        [selector, text],
      )
      .then((found) => found && centreOf(app, selector, text)),
  );
  await clickAt(app, at);
}

async function shot(app, name) {
  await painted(app);
  await app.screenshot(name);
}

const status = (app) => app.execute("return document.querySelector('.export-dialog .exp-status')?.textContent ?? null");
const framesOf = (text) => {
  const m = /^Frame (\d+) of (\d+)/.exec(text ?? "");
  return m ? { frame: Number(m[1]), total: Number(m[2]) } : null;
};

function videoStream(file) {
  const out = execFileSync("/usr/bin/ffprobe", ["-v", "error", "-of", "json", "-count_frames", "-show_streams", file]);
  return JSON.parse(out.toString()).streams.find((s) => s.codec_type === "video");
}

async function chooseFormat(app, key) {
  await app.cmd(
    "POST",
    `/element/${await app.find(`.export-dialog select[aria-label="Format"] option[value="${key}"]`)}/click`,
    {},
  );
}

export const standalone = [
  {
    name: "export walk: ProRes 4444 to a chosen folder, the same name again, H.264 cancelled halfway, a quit during a render",
    async run() {
      const app = await App.launch();
      try {
        await app.setScriptTimeout(60000);
        await loadBundle(app, "editor", "orvaneEditor");
        const id = await editor(app, "create", "Harbour Lights", "simple");
        await editor(app, "open", id);
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .blk').length > 0"));
        // A short HD roll keeps the walk quick.
        await editor(app, "dispatch", {
          type: "setConfig",
          patch: { width: 1280, height: 720, fps: 24, speed: { kind: "targetRuntime", seconds: 3 } },
        });
        await editor(app, "dispatch", { type: "holdAllCards", seconds: 1 });
        await app.execute(stubShell);
        const folder = join(app.home, "Deliveries");
        mkdirSync(folder);
        await app.execute("window.__nextPath = arguments[0]; return true;", [folder]);

        await click(app, ".topbar button", "Export");
        await app.waitFor(() => app.execute("return !!document.querySelector('.sheet .export-dialog.exp-form')"));
        const eyebrow = await app.execute("return document.querySelector('.sheet .sheet-eyebrow')?.textContent");
        assert.equal(eyebrow, "Export video");
        await chooseFormat(app, "prores4444");
        await click(app, ".export-dialog button", "Choose");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.exp-path')?.textContent === arguments[0]", [folder]),
        );
        const asked = await app.execute("return window.__asked");
        assert.equal(asked.directory, true);
        assert.equal(asked.title, "Choose export folder");
        assert.equal(await app.execute("return localStorage.getItem('bw_outDir')"), folder);
        const facts = await app.execute("return document.querySelector('.exp-facts > span')?.textContent");
        // The short starter roll runs a few seconds (its cards hold for their own time).
        const runtime = /^1280×720 · 24 fps · 0:(0\d)$/.exec(facts)?.[1];
        assert.ok(runtime, facts);
        await shot(app, "export-form");

        // Start: the rendering view shows the frame picture and a rising count. The starter
        // roll still has credits to check, so the button ends in "anyway".
        // The checklist comes once the roll's checks are in.
        await app.waitFor(
          async () =>
            (await app.execute("return document.querySelector('.export-dialog .checklist-title')?.textContent")) ===
            "Before you export",
        );
        await click(app, ".export-dialog button", "Export ProRes 4444 anyway");
        const seen = [];
        await app.waitFor(
          async () => {
            const f = framesOf(await status(app));
            if (f && seen.at(-1)?.frame !== f.frame) seen.push(f);
            const picture = await app.execute(
              "const i = document.querySelector('.exp-rendering .exp-frame img'); return !!i && i.complete && i.naturalWidth > 0;",
            );
            return picture && seen.length >= 3 && seen.at(-1).frame > seen[0].frame;
          },
          { timeout: 180000, interval: 50 },
        );
        assert.equal(
          await app.execute("return document.querySelector('.sheet-close').disabled"),
          true,
          "the sheet is locked while it renders",
        );
        assert.ok(
          seen.every((s, k) => k === 0 || s.frame > seen[k - 1].frame),
          JSON.stringify(seen),
        );
        const total = seen[0].total;
        await shot(app, "export-rendering");

        let shownLast = null;
        await app
          .waitFor(
            async () => {
              shownLast = await app.execute(
                "return document.querySelector('.export-dialog .exp-status, .export-dialog .err')?.textContent ?? null",
              );
              return app.execute("return !!document.querySelector('.export-dialog.exp-done')");
            },
            { timeout: 300000, interval: 250 },
          )
          .catch((e) => assert.fail(`no done view; last shown: ${shownLast} (${e.message})`));
        const done = await app.execute(
          "return [...document.querySelectorAll('.exp-done .exp-done-name, .exp-done .exp-done-line, .exp-done .exp-finished')].map((e) => e.textContent)",
        );
        assert.equal(done[0], "Harbour Lights.mov");
        assert.equal(done[1], "ProRes 4444 · 1280×720 · 24 fps");
        // The done view writes the runtime as the form and the editor do.
        assert.equal(done[2], `0:${runtime}`);
        assert.equal(done[3], "Finished");
        await app.waitFor(() =>
          app.execute(
            "const i = document.querySelector('.exp-done .exp-frame img'); return !!i && i.naturalWidth > 0;",
          ),
        );
        await shot(app, "export-done");
        const movie = join(folder, "Harbour Lights.mov");
        const s = videoStream(movie);
        assert.equal(s.codec_name, "prores");
        assert.equal(s.codec_tag_string, "ap4h");
        assert.equal(`${s.width}x${s.height}`, "1280x720");
        assert.equal(s.r_frame_rate, "24/1");
        assert.equal(Number(s.nb_read_frames), total);
        await click(app, ".exp-done button", "Show in Files");
        await app.waitFor(() => app.execute("return window.__revealed.length === 1"));
        assert.deepEqual(await app.execute("return window.__revealed"), [movie]);
        await click(app, ".exp-done button", "Done");
        await app.waitFor(() => app.execute("return !document.querySelector('.export-dialog')"));

        // The same name again: asked before anything is replaced.
        await click(app, ".topbar button", "Export");
        await click(app, ".export-dialog button", "Export ProRes 4444 anyway");
        await app.waitFor(() =>
          app.execute(
            "return document.querySelector('.exp-question p')?.textContent === 'Harbour Lights.mov already exists.'",
          ),
        );
        await shot(app, "export-existing");
        await click(app, ".exp-question button", "Cancel");
        await app.waitFor(() => app.execute("return !document.querySelector('.exp-question')"));

        // An H.264 render stopped about halfway: back to the form, no error, no partial.
        await chooseFormat(app, "h264");
        await click(app, ".export-dialog button", "Export H.264 review anyway");
        await app.waitFor(
          async () => {
            const f = framesOf(await status(app));
            return f && f.frame >= f.total / 2;
          },
          { timeout: 180000, interval: 30 },
        );
        // The stop can be quick; a watcher notes the button's "Stopping" however briefly it shows.
        await app.execute(`window.__sawStopping = false;
          const see = () => { if ([...document.querySelectorAll('.exp-rendering button')].some((b) => b.textContent === 'Stopping' && b.disabled)) window.__sawStopping = true; };
          new MutationObserver(see).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
          return true;`);
        await click(app, ".exp-rendering button", "Cancel render");
        await app.waitFor(() => app.execute("return !!document.querySelector('.export-dialog.exp-form')"), {
          timeout: 20000,
        });
        assert.equal(await app.execute("return window.__sawStopping"), true);
        assert.equal(
          await app.execute("return document.querySelector('.export-dialog .err')?.textContent ?? null"),
          null,
        );
        // The form says the render was cancelled, not nothing at all.
        assert.equal(
          await app.execute("return document.querySelector('.export-dialog .exp-cancelled')?.textContent ?? null"),
          "Render cancelled.",
        );
        assert.equal(await app.execute("return document.querySelector('.sheet-close').disabled"), false);
        assert.deepEqual(readdirSync(folder), ["Harbour Lights.mov"]);
        await shot(app, "export-cancelled");

        // Quitting while a render runs asks nothing and leaves nothing behind.
        await click(app, ".export-dialog button", "Export H.264 review anyway");
        await app.waitFor(async () => (framesOf(await status(app))?.frame ?? 0) >= 10, {
          timeout: 180000,
          interval: 50,
        });
        assert.ok(
          readdirSync(folder).some((n) => n.startsWith(".")),
          "a hidden partial is being written",
        );
        // The quit comes a moment later, so that this script's answer gets out before the process ends.
        const quit =
          "setTimeout(() => fetch('/ipc/' + encodeURIComponent('plugin:process|exit'), { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{\"code\":0}' }), 200); return true;";
        // A busy page can drop one script call; a second try is harmless, as the process is going anyway.
        await app.execute(quit).catch(() => app.execute(quit).catch(() => {}));
        await app.waitFor(() => encodersWriting(folder).length === 0 && readdirSync(folder).length === 1, {
          timeout: 15000,
        });
        assert.deepEqual(readdirSync(folder), ["Harbour Lights.mov"]);
      } finally {
        await app.close();
      }
    },
  },
];
