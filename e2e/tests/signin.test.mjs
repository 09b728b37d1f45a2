// Signing in as a new user does it, in the program built against the local
// backend: the gate at start, an account made with a mailed code read from the
// backend's mailbox, the product-news question, home with the account chip and
// its menu, the legal sheet from the footer, then a second factor (signed out,
// in again with the password and a TOTP code), and Google through a fake
// default browser and the loopback listener.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, Skip, root } from "../harness.mjs";
import { atRest, clickOn, keys } from "../input.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  sitePort,
  testHook,
} from "../localCloud.mjs";

const backendModule = (name) => import(pathToFileURL(join(root, "backend/local", name)).href);

async function startBackend() {
  const { start } = await backendModule("index.mjs");
  return start({ backendPort, sitePort, publishableKey, certDir });
}

const hook = testHook;

const heading = (app) => app.execute("return document.querySelector('h1.frame-title')?.textContent ?? null");
const bodyText = (app) => app.execute("return document.body.innerText");
const waitText = (app, want, timeout = 30000) =>
  app.waitFor(async () => (await bodyText(app)).includes(want), { timeout });
const onHome = (app) =>
  app.waitFor(() => app.execute("return !!document.querySelector('.home-rail .home-chip')"), { timeout: 60000 });

async function typeInto(app, css, text) {
  const id = await app.waitFor(() => app.find(css), { timeout: 20000 });
  await app.cmd("POST", `/element/${id}/clear`, {});
  await app.cmd("POST", `/element/${id}/value`, { text });
}

async function agree(app) {
  const id = await app.find("#signin-agree");
  if (!(await app.execute("return document.querySelector('#signin-agree').checked"))) {
    await app.cmd("POST", `/element/${id}/click`, {});
  }
}

// The chip names who is signed in: the profile's name once it is read.
async function chipShows(app, b, email) {
  const [profile] = await b.sql("select display_name from public.profiles where email = $1", [email]);
  const who = profile?.display_name || email;
  await app.waitFor(
    async () => (await app.execute("return document.querySelector('.home-chip')?.title")) === `Signed in as ${who}`,
  );
  return who;
}

async function signOut(app) {
  await clickOn(app, ".home-chip");
  await clickOn(app, ".home-account-menu button", "Sign out");
  await app.waitFor(async () => (await heading(app)) === "Sign in", { timeout: 30000 });
}

// A default browser for https that is only curl, trusting the backend's CA and following the redirects.
function fakeBrowser(home, ca) {
  const log = join(home, "browser.log");
  return {
    ".config/mimeapps.list":
      "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\nx-scheme-handler/http=fake-browser.desktop\n",
    ".local/share/applications/fake-browser.desktop":
      "[Desktop Entry]\nType=Application\nName=Fake browser\nNoDisplay=true\n" +
      `Exec=sh -c 'curl -sS -L --max-redirs 5 --cacert "${ca}" -o /dev/null "$1" >>"${log}" 2>&1' sh %u\n` +
      "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n",
  };
}

// The backend on the build's own ports and the app against it, with a fake default browser; `steps` drive it.
async function withCloudApp(steps) {
  if (!existsSync(binary))
    throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
  await prepareCertificates();
  const b = await startBackend();
  let app;
  try {
    const home = mkdtempSync(join(tmpdir(), "orvane-e2e-signin-"));
    app = await App.launch({ binary, home, files: fakeBrowser(home, join(certDir, "ca.pem")) });
    app.ownsHome = true;
    await app.waitFor(async () => (await heading(app)) === "Sign in", { timeout: 60000 });
    await steps(app, b, home);
  } catch (e) {
    if (e instanceof Skip) throw e;
    // What the window showed when it went wrong, beside the error.
    await app?.screenshot("signin-failed").catch(() => {});
    const shown = await app
      ?.execute("return (document.querySelector('.signin-side') ?? document.body).innerText")
      .catch(() => "");
    throw new Error(`${e.message}\nthe window read: ${String(shown).slice(0, 600)}`, { cause: e });
  } finally {
    await app?.close();
    await b.stop();
  }
}

export const standalone = [
  {
    name: "signing in: a new account by mailed code, the news question, the chip's menu, the legal sheet, a second factor",
    run: () =>
      withCloudApp(async (app, b) => {
        // The gate at start, with the stage rolling beside the form.
        await waitText(app, "Sign in to start. A new email address makes an account.");
        await app.waitFor(() => app.execute("return !!document.querySelector('.signin-stage.ready')"));
        await atRest(app);
        await app.screenshot("signin-gate");

        // Sign in is refused until the terms are agreed; Google only nudges.
        const email = `new.person.${Date.now()}@example.test`;
        await typeInto(app, ".signin-field input[type=email]", email);
        await typeInto(app, ".signin-field input[type=password]", "short pass");
        assert.equal(await app.execute("return document.querySelector('.signin-submit').disabled"), true);
        await clickOn(app, ".signin-google", "Continue with Google");
        await waitText(app, "Agree to the Terms first.");
        assert.ok(await app.execute("return document.querySelector('.signin-agree').classList.contains('nudged')"));
        await app.screenshot("signin-nudged");

        // Eleven characters: the length text; twelve: the account and its code.
        await agree(app);
        await clickOn(app, ".signin-submit", "Sign in");
        await waitText(app, "Wrong email or password. A new account needs a password of 12 characters or more.");
        await app.screenshot("signin-short-password");
        const password = "a good long password";
        await typeInto(app, ".signin-field input[type=password]", password);
        await clickOn(app, ".signin-submit", "Sign in");
        await waitText(app, `New account. Enter the code we mailed to ${email}.`);
        await app.screenshot("signin-code-confirming");
        const mails = await hook(b, `mailbox?to=${encodeURIComponent(email)}`);
        await typeInto(app, ".signin-code", mails.at(-1).code);
        await clickOn(app, ".signin-submit", "Create account");

        // A new account is asked about news once, then comes home past the legal gate it agreed to.
        await waitText(app, "Send me product news. At most once a month.");
        await app.screenshot("signin-news");
        await clickOn(app, ".signin-submit", "Continue");
        await onHome(app);
        assert.ok(!(await bodyText(app)).includes("Before you carry on"));
        await atRest(app);
        await app.screenshot("home-signed-in");

        // The chip's menu.
        assert.equal(await app.execute("return document.querySelector('.home-chip').textContent"), "N");
        const who = await chipShows(app, b, email);
        await clickOn(app, ".home-chip");
        const menu = await app.waitFor(() =>
          app.execute("return document.querySelector('.home-account-menu')?.innerText ?? null"),
        );
        for (const want of [who, `Your account on 127.0.0.1:${sitePort}`, "Report a problem", "Sign out", "Orvane "]) {
          assert.ok(menu.includes(want), `menu lacks ${want}: ${menu}`);
        }
        await app.screenshot("home-account-menu");
        await keys(app, "\uE00C");
        await app.waitFor(() => app.execute("return !document.querySelector('.home-account-menu')"));

        // The legal sheet from the footer.
        await clickOn(app, ".home-foot button", "Privacy Policy");
        await app.waitFor(() =>
          app.execute("return document.querySelector('.legal-sheet .sheet-title')?.textContent === 'Privacy Policy'"),
        );
        assert.equal(await app.execute("return document.querySelectorAll('.legal-privacy .legal-section').length"), 13);
        await atRest(app);
        await app.screenshot("home-legal-privacy");
        await clickOn(app, ".legal-sheet .sheet-close");
        await app.waitFor(() => app.execute("return !document.querySelector('.legal-sheet')"));

        // A second factor: signed out, in again with the password, then the authenticator's code.
        const [row] = await b.sql("select id from auth.users where email = $1", [email]);
        assert.ok(row?.id, `no user ${email}`);
        const { secret } = await hook(b, "seed-factor", { userId: row.id });
        await signOut(app);
        await app.screenshot("signin-signed-out");
        await typeInto(app, ".signin-field input[type=email]", email);
        await typeInto(app, ".signin-field input[type=password]", password);
        await agree(app);
        await clickOn(app, ".signin-submit", "Sign in");
        await waitText(app, "Enter the code from your authenticator app.");
        await atRest(app);
        await app.screenshot("signin-second-factor");
        const { totp } = await backendModule("tokens.mjs");
        await typeInto(app, ".signin-code", totp(secret));
        await clickOn(app, ".signin-submit", "Continue");
        await onHome(app);
      }),
  },
  {
    name: "signing in with Google through the default browser and the loopback listener",
    run: () =>
      withCloudApp(async (app, b) => {
        // The system's browser is curl, which follows the stand-in's consent to the loopback listener.
        const email = `google.${Date.now()}@example.test`;
        await typeInto(app, ".signin-field input[type=email]", email);
        await agree(app);
        await clickOn(app, ".signin-google", "Continue with Google");
        const outcome = await app.waitFor(
          () =>
            app.execute(`if (document.body.innerText.includes('Send me product news.')) return 'news';
            return document.querySelector('.signin-error')?.textContent ?? null;`),
          { timeout: 60000 },
        );
        if (/oauth_listen not found/.test(outcome))
          throw new Skip("this build's host has no loopback sign-in listener yet");
        // A new account: the news question once, then home.
        assert.equal(outcome, "news");
        await app.screenshot("signin-google-news");
        await clickOn(app, ".signin-submit", "Continue");
        await onHome(app);
        const who = await chipShows(app, b, email);
        await atRest(app);
        await app.screenshot("home-signed-in-google");
      }),
  },
];
