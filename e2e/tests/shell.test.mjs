// The application starts under Xvfb, serves its pages from the embedded table
// with their policy, and answers commands from the page.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { distinctColours } from "../png.mjs";

function prettyName() {
  const m = readFileSync("/etc/os-release", "utf8").match(/^PRETTY_NAME=(.*)$/m);
  return m ? m[1].replace(/^"(.*)"$/, "$1").trim() : null;
}

export const tests = [
  {
    name: "the main window shows the interface from the app scheme",
    async run(app) {
      const url = await app.cmd("GET", "/url");
      assert.match(url, /^app:\/\/localhost\//);
      await app.waitFor(() => app.execute("return !!document.querySelector('#root main')"));
    },
  },
  {
    name: "pages carry the completed content security policy",
    async run(app) {
      const csp = await app.evaluate(`
        const r = await fetch('/index.html');
        return r.headers.get('Content-Security-Policy');`);
      assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'( 'sha256-[A-Za-z0-9+/]{43}=')+/);
      assert.match(csp, /style-src 'self' 'unsafe-inline'/);
      assert.doesNotMatch(csp, /1420/);
      const splash = await app.evaluate(`
        const r = await fetch('/splash.html');
        return [r.headers.get('Content-Security-Policy'), await r.text()];`);
      const nonce = splash[0].match(/style-src [^;]*'nonce-(\d+)'/)[1];
      assert.ok(splash[1].includes(`nonce="${nonce}"`));
    },
  },
  {
    name: "an inline script without its hash is refused by the policy",
    async run(app) {
      const result = await app.evaluate(`
        let violated = null;
        document.addEventListener('securitypolicyviolation', (e) => { violated = e.violatedDirective; });
        const s = document.createElement('script');
        s.textContent = 'window.__inlineRan = true';
        document.head.appendChild(s);
        for (let i = 0; i < 100 && !violated; i++) await new Promise((r) => setTimeout(r, 50));
        return { ran: window.__inlineRan === true, violated };`);
      assert.equal(result.ran, false);
      assert.match(String(result.violated), /script-src/);
    },
  },
  {
    name: "commands answer JSON and reject with the host's text",
    async run(app) {
      const r = await app.evaluate(`
        const post = async (name, body, headers = { 'Content-Type': 'application/json' }) => {
          const res = await fetch('/ipc/' + encodeURIComponent(name), { method: 'POST', headers, body });
          return [res.status, await res.text()];
        };
        return {
          version: await post('macos_version', '{}'),
          ready: await post('app_ready', '{}'),
          missing: await post('macos_versio', '{}'),
          shellVersion: await post('plugin:app|version', '{}'),
          raw: await post('update_installable', new Uint8Array([1, 2, 3]), { 'Content-Type': 'application/octet-stream' }),
        };`);
      assert.deepEqual(r.version, [200, JSON.stringify(prettyName())]);
      assert.deepEqual(r.ready, [200, "null"]);
      assert.deepEqual(r.missing, [404, "Command macos_versio not found"]);
      assert.deepEqual(r.shellVersion, [200, '"0.1.4"']);
      assert.equal(r.raw[0], 200);
    },
  },
  {
    name: "a screenshot of the window is not blank",
    async run(app) {
      const img = await app.screenshot("shell-start-page");
      assert.ok(img.width >= 1000 && img.height >= 640, `${img.width}x${img.height}`);
      assert.ok(distinctColours(img) > 8, "the picture is blank");
    },
  },
];
