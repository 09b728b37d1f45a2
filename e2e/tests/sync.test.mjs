// Two computers (two data folders) editing one production through the local
// backend, in the program built against it: put online when made, the chip of
// each state, the other computer's edit arriving as a newer copy that is taken
// with this one's kept in History, the backend gone (offline, saves go on) and
// back (the push resumes), and the program killed during a push (the next
// start sends it again). Nothing either computer typed is lost.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { loadBundle, probeOf } from "../drawBundle.mjs";
import { App, Skip, root } from "../harness.mjs";
import { atRest, clickOn, pressXPath } from "../input.mjs";
import { childrenOf } from "../procs.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  switchablePort,
  testHook,
  typeInto,
} from "../localCloud.mjs";

const text = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
const bodyText = (app) => app.execute("return document.body.innerText");
const chip = (app) => app.execute("return document.querySelector('.cloud-chip')?.textContent ?? null");
const waitChip = (app, want, timeout = 60000) => app.waitFor(async () => (await chip(app)) === want, { timeout });
const shot = (app, state) => app.screenshot(`editor-cloud-${state}`);

async function el(app, xpath) {
  return Object.values(await app.cmd("POST", "/element", { using: "xpath", value: xpath }))[0];
}

// A section's names: one field per credit row, or one line per name.
const nameFields = "input[placeholder='Name'], textarea[placeholder='One name per line']";
const countNameFields = (app) => app.execute("return document.querySelectorAll(arguments[0]).length", [nameFields]);

// The outline opens on closed sections: the first one is opened to show its names.
async function openFirstSection(app) {
  if ((await countNameFields(app)) === 0) await clickOn(app, "button[aria-label='Open section']");
  await app.waitFor(() => countNameFields(app));
}

// The name field of the credit row whose name is `from`, given a new name by real key presses.
async function rename(app, from, to) {
  await openFirstSection(app);
  const id = await app.waitFor(async () => {
    const els = await app.cmd("POST", "/elements", { using: "css selector", value: nameFields });
    for (const e of els) {
      const eid = Object.values(e)[0];
      if ((await app.cmd("GET", `/element/${eid}/property/value`)) === from) return eid;
    }
    return null;
  });
  await app.cmd("POST", `/element/${id}/clear`, {});
  await app.cmd("POST", `/element/${id}/value`, { text: to });
  // Saved here: the status shows "Saved" for a moment after the save.
  await app.waitFor(() => app.execute("return document.querySelector('.save-status.s-saved') !== null"), {
    timeout: 30000,
    interval: 50,
  });
}

// The first name field of the first section, as the outline shows it.
async function firstName(app) {
  await openFirstSection(app);
  return app.execute("return document.querySelector(arguments[0]).value", [nameFields]);
}

const hostedDoc = async (b, id) =>
  (await b.sql("select doc::text as doc, doc_rev from public.projects where id = $1", [id]))[0];
const waitHosted = (app, b, id, has) =>
  app.waitFor(async () => (await hostedDoc(b, id))?.doc.includes(has), { timeout: 90000 });

// The program's own process (the driver's child), to end it the hard way.
function programPid(app) {
  const program = childrenOf(app.driver.pid).find((p) => basename(p.argv[0] ?? "") === basename(binary));
  if (!program) throw new Error("the program's process was not found");
  return program.pid;
}

async function newProduction(app, name) {
  await pressXPath(app, `//main//button[${text("New production")}]`);
  await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Build it here']]");
  await pressXPath(app, "//button[.//span[text()='Feature film']]");
  await pressXPath(app, `//button[${text("Next")}]`);
  await pressXPath(app, "//button[.//span[text()='Every department']]");
  await typeInto(app, "input[aria-label='What is it called?']", name);
  await pressXPath(app, `//button[${text("Create production")}]`);
  await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), { timeout: 30000 });
}

async function openFromHome(app, name) {
  await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === name, { timeout: 60000 });
  await clickOn(app, ".band-go", "Open");
  await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), { timeout: 30000 });
}

async function withTwoComputers(steps) {
  if (!existsSync(binary))
    throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
  await prepareCertificates();
  const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
  const b = await start({ backendPort: 0, sitePort, publishableKey, certDir });
  const port = await switchablePort(backendPort, Number(new URL(b.backendUrl).port));
  const homes = [mkdtempSync(join(tmpdir(), "orvane-e2e-sync-a-")), mkdtempSync(join(tmpdir(), "orvane-e2e-sync-b-"))];
  const apps = [];
  const launch = async (home) => {
    const app = await App.launch({ binary, home });
    app.ownsHome = false;
    apps.push(app);
    return app;
  };
  try {
    await steps({ b, port, homes, launch });
  } catch (e) {
    if (e instanceof Skip) throw e;
    for (const [i, app] of apps.entries()) await app.screenshot(`editor-cloud-failed-${i}`).catch(() => {});
    const shown = await apps
      .at(-1)
      ?.execute("return document.body.innerText")
      .catch(() => "");
    throw new Error(`${e.message}\nthe window read: ${String(shown).slice(0, 600)}`, { cause: e });
  } finally {
    for (const app of apps) await app.close().catch(() => {});
    await port.close();
    await b.stop();
    for (const home of homes) rmSync(home, { recursive: true, force: true });
  }
}

export const standalone = [
  {
    name: "sync: two computers edit one production; a newer copy, offline and back, and a push cut off by a kill",
    run: () =>
      withTwoComputers(async ({ b, port, homes, launch }) => {
        const email = `two.computers.${Date.now()}@example.test`;
        const password = "a good long password";
        await testHook(b, "users", { email, password });

        // Computer A makes a production: it goes online by itself.
        const a = await launch(homes[0]);
        await signIn(a, email, password);
        await newProduction(a, "Night Ferry");
        await waitChip(a, "Local changes not published");
        const [row] = await b.sql("select id from public.projects where name = 'Night Ferry'");
        assert.ok(row?.id, "the production is not online");
        const hostedId = row.id;
        const before = await firstName(a);
        await atRest(a);
        await shot(a, "unpublished");

        // An edit reaches the hosted copy after its local save.
        await rename(a, before, "Ann Lee");
        await waitHosted(a, b, hostedId, "Ann Lee");
        assert.equal(await chip(a), "Local changes not published");

        // What the team reviews matches this roll (a publish, stood in for by its content hash in the link).
        await loadBundle(a, "published", "orvanePublished");
        await probeOf(a, "orvanePublished", "markPublished", "Night Ferry");
        await waitChip(a, "Up to date");
        await atRest(a);
        await shot(a, "up-to-date");

        // Computer B, the same account on another data folder, brings it in, edits and leaves.
        const other = await launch(homes[1]);
        await signIn(other, email, password);
        await openFromHome(other, "Night Ferry");
        await rename(other, "Ann Lee", "Ann Leigh");
        await clickOn(other, ".tb-home");
        await waitHosted(other, b, hostedId, "Ann Leigh");
        await other.close();

        // A meanwhile types on; the next look at the hosted copy finds B's newer one.
        await rename(a, "Ann Lee", "Ann Lea");
        await waitChip(a, "Newer copy on another computer");
        await a.waitFor(() => a.execute("return !!document.querySelector('.cn-stale')"));
        const staleShown = await bodyText(a);
        assert.ok(staleShown.includes("This production changed on another computer"), staleShown);
        assert.ok(!(await hostedDoc(b, hostedId)).doc.includes('Ann Lea"'), "A wrote over the newer copy");
        await atRest(a);
        await shot(a, "stale");

        // Taking it: B's edit is here, A's own roll waits in History.
        await clickOn(a, ".cn-stale button", "Get the newer copy");
        await a.waitFor(async () => (await bodyText(a)).includes("Newer copy taken. Yours is in History"));
        await a.waitFor(async () => (await firstName(a)) === "Ann Leigh", { timeout: 30000 });
        await waitChip(a, "Local changes not published");
        assert.ok(!(await a.execute("return !!document.querySelector('.cn-stale')")));
        await shot(a, "taken");
        await pressXPath(a, `//button[${text("Version history")}]`);
        await a.waitFor(async () => (await bodyText(a)).includes("Before taking the newer copy"));
        await shot(a, "history-kept");
        await pressXPath(a, "//button[@title='Close']");

        // The backend goes away: offline, and saving here goes on.
        await port.set("down");
        await waitChip(a, "Offline");
        // (the rename waits for this computer's "Saved")
        await rename(a, "Ann Leigh", "Ann Offline");
        await atRest(a);
        await shot(a, "offline");

        // It comes back: the save it missed goes out.
        await port.set("up");
        await a.waitFor(async () => (await chip(a)) !== "Offline", { timeout: 60000 });
        await waitHosted(a, b, hostedId, "Ann Offline");
        await shot(a, "back-online");

        // Killed while a push cannot finish: the save is here, and the next start sends it.
        await port.set("hold");
        await rename(a, "Ann Offline", "Ann Killed");
        const localId = await a.execute("return Object.keys(localStorage).find((k) => k.startsWith('ov.unpushed.'))");
        assert.ok(localId, "the save is not marked as waiting for the hosted copy");
        await clickOn(a, ".tb-home");
        process.kill(programPid(a), "SIGKILL");
        await a.close();
        await port.set("up");
        assert.ok(!(await hostedDoc(b, hostedId)).doc.includes("Ann Killed"));
        const again = await launch(homes[0]);
        await signIn(again, email, password);
        await openFromHome(again, "Night Ferry");
        assert.equal(await firstName(again), "Ann Killed");
        await waitHosted(again, b, hostedId, "Ann Killed");
        await waitChip(again, "Local changes not published");
        await shot(again, "after-restart");
      }),
  },
];
