// Drives the real application window through WebKitWebDriver: one driver per
// test file, a session that launches the app binary with --automation, and
// small helpers over the WebDriver HTTP protocol.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { decodePng } from "./png.mjs";
import { childrenOf } from "./procs.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "..");
export const appBinary = process.env.ORVANE_BINARY ?? join(root, "build", "orvane");
export const artifacts = join(root, "test-artifacts");

function freePort() {
  return new Promise((res, rej) => {
    const s = createServer();
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => res(port));
    });
    s.on("error", rej);
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Thrown by a test that cannot run on this machine (its message says why);
// the runner reports it as skipped, not as passed or failed.
export class Skip extends Error {}

// Kept in the page so that a test that times out can say what the page threw.
const catchPageErrors = `if (!window.__e2eErrors) {
  window.__e2eErrors = [];
  const keep = (m) => window.__e2eErrors.length < 20 && window.__e2eErrors.push(String(m).slice(0, 500));
  window.addEventListener('error', (e) => keep(e.error?.stack ?? e.message));
  window.addEventListener('unhandledrejection', (e) => keep(e.reason?.stack ?? e.reason));
}
return true;`;

let failures = 0;

export class App {
  constructor(base, session, driver, home) {
    this.base = base;
    this.session = session;
    this.driver = driver;
    this.home = home;
  }

  // `ready`: tell the host the interface is ready, as the interface itself
  // will, and wait for the main window to be shown.
  // `home`: start on this user folder (to start the app again on the same
  // data); the caller then removes it. `files`: texts to put under the home
  // folder before the start, by relative path (settings the toolkit reads at
  // start-up, for example).
  // `binary`: another build of the program (one configured against the local backend).
  static async launch({ args = [], env = {}, ready = true, home: given, files = {}, binary = appBinary } = {}) {
    const home = given ?? mkdtempSync(join(tmpdir(), "orvane-e2e-"));
    for (const [rel, text] of Object.entries(files)) {
      mkdirSync(dirname(join(home, rel)), { recursive: true });
      writeFileSync(join(home, rel), text);
    }
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: {
        ...process.env,
        HOME: home,
        XDG_DATA_HOME: join(home, ".local/share"),
        XDG_CONFIG_HOME: join(home, ".config"),
        ...env,
      },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let driverErr = "";
    driver.stderr.on("data", (d) => {
      driverErr += d;
      if (process.env.E2E_VERBOSE) process.stderr.write(d);
    });
    const base = `http://127.0.0.1:${port}`;
    for (let i = 0; ; i++) {
      try {
        const r = await fetch(`${base}/status`);
        if (r.ok) break;
      } catch {}
      if (i > 1200) throw new Error(`WebKitWebDriver did not start: ${driverErr}`);
      await sleep(50);
    }
    const caps = {
      capabilities: {
        alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] } },
      },
    };
    const r = await fetch(`${base}/session`, { method: "POST", body: JSON.stringify(caps) });
    const body = await r.json();
    if (!r.ok) {
      driver.kill();
      throw new Error(`no session: ${JSON.stringify(body)}`);
    }
    const app = new App(base, body.value.sessionId, driver, home);
    app.ownsHome = !given;
    // A start on a busy machine can take a minute: these are bounds, not the launch's speed.
    await app.waitFor(
      () => app.execute("return document.readyState === 'complete' && !!document.getElementById('root')"),
      { timeout: 60000 },
    );
    await app.execute(catchPageErrors);
    if (ready) {
      await app.evaluate(
        `await fetch('/ipc/app_ready', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' }); return true;`,
      );
      await app.waitFor(() => app.execute("return document.visibilityState === 'visible'"), { timeout: 60000 });
    }
    return app;
  }

  async cmd(method, path, payload) {
    const r = await fetch(`${this.base}/session/${this.session}${path}`, {
      method,
      body: payload === undefined ? undefined : JSON.stringify(payload),
    });
    const body = await r.json();
    if (!r.ok) throw new Error(`${method} ${path}: ${JSON.stringify(body.value ?? body)}`);
    return body.value;
  }

  setScriptTimeout(ms) {
    return this.cmd("POST", "/timeouts", { script: ms });
  }

  execute(script, args = []) {
    return this.cmd("POST", "/execute/sync", { script, args });
  }

  // The script gets its arguments, then a callback as the last argument.
  executeAsync(script, args = []) {
    return this.cmd("POST", "/execute/async", { script, args });
  }

  // Runs an async function body in the page and returns what it resolves to.
  evaluate(body, args = []) {
    return this.executeAsync(
      `const done = arguments[arguments.length - 1];
       (async (...a) => { ${body} })(...Array.from(arguments).slice(0, -1))
         .then((v) => done({ ok: v }), (e) => done({ err: String(e && e.message || e) }));`,
      args,
    ).then((r) => {
      if (r && "err" in r) throw new Error(r.err);
      return r?.ok;
    });
  }

  // Polls until `probe` answers something truthy. `timeout` is only a bound on
  // how long a state may take to come, never a check of speed: it is at least
  // 20 s, since a busy machine takes that long for what a quiet one does at once.
  async waitFor(probe, { timeout = 20000, interval = 100 } = {}) {
    const end = Date.now() + Math.max(timeout, 20000);
    let last;
    for (;;) {
      try {
        last = await probe();
        if (last) return last;
      } catch (e) {
        last = e;
      }
      if (Date.now() > end) throw new Error(`timed out waiting (last: ${last})${await this.diagnosis()}`);
      await sleep(interval);
    }
  }

  // What a timed-out wait saw: the page's errors, the focused element, the first
  // of the page's text, and a screenshot under test-artifacts/failures/.
  async diagnosis() {
    try {
      const seen = await this.execute(`const a = document.activeElement;
        return { errors: window.__e2eErrors ?? [], focus: a ? a.tagName + (a.className ? '.' + String(a.className).split(' ').join('.') : '') : null,
                 text: (document.body?.innerText ?? '').replace(/\\s+/g, ' ').slice(0, 300) };`);
      const name = `failures/wait-${process.pid}-${++failures}`;
      mkdirSync(join(artifacts, "failures"), { recursive: true });
      await this.screenshot(name);
      return `\n  page errors: ${seen.errors.length ? seen.errors.join("\n    ") : "none"}\n  focus: ${seen.focus}\n  text: ${seen.text}\n  screenshot: test-artifacts/${name}.png`;
    } catch (e) {
      return `\n  (no page to diagnose: ${String(e?.message ?? e).slice(0, 200)})`;
    }
  }

  async find(css) {
    const el = await this.cmd("POST", "/element", { using: "css selector", value: css });
    return Object.values(el)[0];
  }

  async text(css) {
    return this.cmd("GET", `/element/${await this.find(css)}/text`);
  }

  // Real key presses: each chord is a list of keys held together, in order
  // (WebDriver key codes such as "\uE009" for Control).
  async pressKeys(...chords) {
    const actions = [];
    for (const chord of chords) {
      for (const k of chord) actions.push({ type: "keyDown", value: k });
      for (const k of [...chord].reverse()) actions.push({ type: "keyUp", value: k });
    }
    await this.cmd("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }

  // The window's picture as PNG bytes. The driver waits for the page's next
  // paint, and a still page painted on the processor makes none: one clear
  // pixel changes every frame until the picture is back.
  async screenshotPng() {
    await this.execute(`if (!window.__e2eNudge) {
        const d = document.createElement('div');
        d.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
        document.documentElement.appendChild(d);
        window.__e2eNudge = d;
        let n = 0;
        const tick = () => {
          if (window.__e2eNudge !== d) return;
          d.style.backgroundColor = n++ % 2 ? 'rgba(255,255,255,0)' : 'rgba(0,0,0,0)';
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      }`);
    try {
      return Buffer.from(await this.cmd("GET", "/screenshot"), "base64");
    } finally {
      await this.execute("window.__e2eNudge?.remove(); window.__e2eNudge = null;").catch(() => {});
    }
  }

  async screenshot(name) {
    const png = await this.screenshotPng();
    if (name) {
      mkdirSync(artifacts, { recursive: true });
      writeFileSync(join(artifacts, `${name}.png`), png);
    }
    return decodePng(png);
  }

  // `keepHome`: leave the home folder for a later launch.
  async close({ keepHome = false } = {}) {
    try {
      await fetch(`${this.base}/session/${this.session}`, { method: "DELETE" });
    } catch {}
    // A session whose page died leaves the application running, its window on
    // the display for the next test to find: what the driver started goes too.
    for (const { pid } of childrenOf(this.driver.pid)) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    this.driver.kill();
    if (this.ownsHome !== false && !keepHome) rmSync(this.home, { recursive: true, force: true });
  }
}
