// Asking people to confirm their credits, as an editor meets it in the program
// built against the local backend: one credit's sheet puts the production
// online, a section of five is asked with three addresses found in a vCard
// folder, two people answer (one confirms, one asks for another spelling) and
// their marks and reply show in the sheet and the outline; a credit read from
// a PDF shows the clip of its line in the Sources overlay.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, Skip, root } from "../harness.mjs";
import { atRest, centreOf, clickOn, keys, pointer } from "../input.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  testHook,
  typeInto,
} from "../localCloud.mjs";
import { callSheet } from "../sources.mjs";

const bodyText = (app) => app.execute("return document.body.innerText");
const waitText = (app, want, timeout = 60000) =>
  app.waitFor(async () => (await bodyText(app)).includes(want), { timeout });
const shot = async (app, state) => {
  await atRest(app);
  await app.screenshot(`verify-credits-${state}`);
};

const crew = [
  ["Director of Photography", "Halvard Brix"],
  ["Gaffer", "Rui Santos"],
  ["Key Grip", "Ama Boateng"],
  ["Focus Puller", "Lea Moreau"],
  ["Sound Mixer", "Odile Fenn"],
];
const sheetPdf = callSheet("Day 3", "Pim Mast");
const pdfHash = createHash("sha256").update(sheetPdf).digest("hex");

// Five crew credits; the call sheet read earlier names the first of them.
const production = {
  version: 3,
  id: "b0a7e1",
  name: "Verified Crew",
  updatedAt: 1,
  roll: {
    version: 7,
    config: { width: 1280, height: 720, fps: 24, speed: { kind: "targetRuntime", seconds: 4 } },
    // (a roll without styles and layout is read as the oldest kind, which carried no sources)
    styles: {},
    layout: {},
    blocks: [
      {
        id: "cam",
        type: "pairs",
        heading: "CAMERA",
        rows: crew.map(([role, name], i) => ({ id: `c${i}`, role, name })),
      },
    ],
    sources: {
      files: [{ hash: pdfHash, name: "callsheet-day3.pdf", readAt: "2026-12-01T10:00:00.000Z" }],
      people: [
        {
          kind: "crew",
          key: "halvard brix",
          department: "CAMERA",
          name: "Halvard Brix",
          titles: [{ role: "Director of Photography", files: [0] }],
        },
      ],
      events: [],
      notes: [],
    },
  },
};

const vcard = (name, email) => `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:${name}\r\nEMAIL:${email}\r\nEND:VCARD\r\n`;

// Presses the right button on the first element matching the selector whose text includes `text`.
async function rightClick(app, selector, text) {
  const { x, y } = await centreOf(app, selector, text);
  await pointer(app, [
    { type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) },
    { type: "pointerDown", button: 2 },
    { type: "pointerUp", button: 2 },
  ]);
}

// The menu entry's state once the menu is open: null when it is not there.
const menuEntry = (app, label) =>
  app.execute(
    `const b = [...document.querySelectorAll('.sg-menu button')].find((x) => x.textContent === arguments[0]);
     return b ? { disabled: b.disabled, title: b.title } : null;`,
    [label],
  );

export const standalone = [
  {
    name: "verify credits: one credit puts the production online, a section is asked, answers are marked, a clip shows",
    async run() {
      if (!existsSync(binary))
        throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
      await prepareCertificates();
      const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
      const b = await start({ backendPort, sitePort, publishableKey, certDir });
      const home = mkdtempSync(join(tmpdir(), "orvane-e2e-verify-"));
      let app;
      try {
        const password = "a good long password";
        const email = `editor.${Date.now()}@example.test`;
        await testHook(b, "users", { email, password });
        app = await App.launch({
          binary,
          home,
          files: {
            ".local/share/Orvane/projects/b0a7e1.orvane": JSON.stringify(production),
            ".local/share/contacts/halvard.vcf": vcard("Halvard Brix", "halvard@example.test"),
            ".local/share/contacts/rui.vcf": vcard("Rui Santos", "rui@example.test"),
            ".local/share/contacts/ama.vcf": vcard("Ama Boateng", "ama@example.test"),
            ".local/share/contacts/someone.vcf": vcard("Someone Else", "else@example.test"),
            "Documents/callsheet-day3.pdf": sheetPdf,
          },
        });
        await signIn(app, email, password);
        await app.waitFor(async () => (await app.text(".band-name").catch(() => null)) === "Verified Crew", {
          timeout: 60000,
        });
        await clickOn(app, ".band-go", "Open");
        await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), {
          timeout: 30000,
        });

        // One credit from the sheet's menu: the sheet puts the production online first.
        await clickOn(app, ".topbar .seg-b", "Sheet");
        await app.waitFor(() => app.execute("return !!document.querySelector('.sheet-mode .sg-name')"));
        await rightClick(app, ".sg-cell.sg-name", "Halvard Brix");
        await app.waitFor(() => menuEntry(app, "Verify"));
        await clickOn(app, ".sg-menu button", "Verify");
        await waitText(app, "Halvard Brix will receive an email to confirm or correct their name.");
        await shot(app, "credit-sheet");
        await clickOn(app, ".sheet button", "Cancel");
        const [project] = await b.sql("select id from public.projects where name = 'Verified Crew'");
        assert.ok(project?.id, "the production did not go online");

        // The section: every credit lacks an address; three are in the vCard folder.
        await app.waitFor(
          async () => {
            await rightClick(app, ".sg-heading", "CAMERA");
            const entry = await app.waitFor(() => menuEntry(app, "Verify section"));
            if (!entry.disabled) return true;
            await keys(app, "\uE00C"); // Escape: the menu closes, the hosted id is still on its way
            return false;
          },
          { timeout: 30000 },
        );
        await clickOn(app, ".sg-menu button", "Verify section");
        await waitText(app, "Found 3 of 5 in Contacts.");
        const focused = await app.execute("return document.activeElement?.getAttribute('aria-label')");
        assert.equal(focused, "Email address of Halvard Brix");
        await shot(app, "section-contacts");
        await clickOn(app, ".sheet .btn-primary", "Send to 3 people");
        await waitText(app, "Sent to 3 people", 60000);
        await shot(app, "section-sent");
        await clickOn(app, ".sheet .btn-primary", "Done");

        // Two answers: Halvard confirms with a note, Rui asks for another spelling.
        const asks = await b.sql(
          "select id, asked_name from public.credit_verifications where project_id = $1 order by asked_name",
          [project.id],
        );
        assert.deepEqual(
          asks.map((a) => a.asked_name),
          ["Ama Boateng", "Halvard Brix", "Rui Santos"],
        );
        const idOf = (name) => asks.find((a) => a.asked_name === name).id;
        await testHook(b, "answer-verification", {
          id: idOf("Halvard Brix"),
          status: "verified",
          comment: "Spelt right!",
        });
        await testHook(b, "answer-verification", {
          id: idOf("Rui Santos"),
          status: "corrected",
          name: "Rui Santos-Lima",
        });
        const [edit] = await b.sql(
          "select new_value from public.staged_edits where project_id = $1 and from_verification is not null",
          [project.id],
        );
        assert.equal(edit?.new_value, "Rui Santos-Lima", "the correction is not staged as an edit of the name");

        // The list is read again when the window comes back into focus.
        await app.waitFor(
          async () => {
            await app.execute("window.dispatchEvent(new Event('focus'))");
            return app.execute(
              "return ['verified', 'corrected', 'waiting'].every((s) => document.querySelector('.sheet-mode .vmark.vm-' + s))",
            );
          },
          { timeout: 30000 },
        );
        const tips = await app.execute(
          "return [...document.querySelectorAll('.sheet-mode .vmark')].map((m) => m.title)",
        );
        assert.ok(
          tips.some((t) => t.startsWith("Verified by Halvard Brix, ")),
          tips.join(" | "),
        );
        assert.ok(
          tips.some((t) => t.startsWith('They asked for "Rui Santos-Lima", ')),
          tips.join(" | "),
        );
        assert.ok(
          tips.some((t) => t.startsWith("Waiting on ama@example.test since ")),
          tips.join(" | "),
        );
        await shot(app, "sheet-marks");

        await clickOn(app, ".sheet-mode .vreply[title='Rui Santos-Lima asked for another spelling']");
        await app.waitFor(() => app.execute("return !!document.querySelector('.vreply-pop')"));
        const reply = await app.text(".vreply-pop");
        assert.match(reply, /Asked for a change/);
        assert.match(reply, /Rui Santos-Lima/);
        await shot(app, "reply");
        await keys(app, "\uE00C");
        await app.waitFor(() => app.execute("return !document.querySelector('.vreply-pop')"));
        assert.ok(await app.execute("return !!document.querySelector('.sheet-mode')"), "Escape closed the sheet too");

        // The clip of the call sheet's line, cut once the production went online.
        await rightClick(app, ".sg-cell.sg-name", "Halvard Brix");
        await clickOn(app, ".sg-menu button", "Sources");
        await waitText(app, "Verified by Halvard Brix");
        await app.waitFor(
          () =>
            app.execute("const i = document.querySelector('.sources img.src-clip'); return !!i && i.naturalWidth > 0"),
          { timeout: 60000 },
        );
        const [clip] = await b.sql("select name from storage.objects where bucket_id = 'source-clips'");
        assert.ok(clip?.name.startsWith(`${project.id}/`), "the clip is not stored under the production");
        await shot(app, "sources-clip");

        // A note added here is signed: the panel names its author "You".
        await typeInto(app, ".sources input[aria-label='Note']", "Deal memo on the production drive");
        await clickOn(app, ".sources .src-form button", "Add");
        const noteLine = () =>
          app.execute(
            `const n = [...document.querySelectorAll('.sources .src-note')]
               .find((x) => x.textContent.includes('on the production drive'));
             return n ? n.querySelectorAll('p')[1].textContent : null;`,
          );
        await app.waitFor(async () => (await noteLine()) !== null);
        assert.match(await noteLine(), /^You, /);
        await shot(app, "sources-note");
        await keys(app, "\uE00C");
        await app.waitFor(() => app.execute("return !document.querySelector('.sources')"));

        // Back in the outline, the same marks beside the names.
        await keys(app, "\uE00C");
        await app.waitFor(() => app.execute("return !document.querySelector('.sheet-mode')"));
        if (
          await app.execute(
            "return document.querySelector('#blk-cam .caret')?.getAttribute('aria-expanded') === 'false'",
          )
        )
          await clickOn(app, "#blk-cam .caret");
        await app.waitFor(() => app.execute("return document.querySelectorAll('.outline .vmark').length === 3"));
        await shot(app, "outline-marks");
      } finally {
        await app?.close();
        await b.stop();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
