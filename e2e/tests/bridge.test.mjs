// From the main window's page: user files through the fence, and the shell's
// operations behind the permission gate.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const call = `
  window.__call = async (name, args = {}) => {
    const res = await fetch('/ipc/' + encodeURIComponent(name), {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) });
    if (!res.ok) return { err: await res.text() };
    if ((res.headers.get('Content-Type') || '').startsWith('application/octet-stream'))
      return { bytes: new Uint8Array(await res.arrayBuffer()) };
    return { ok: JSON.parse(await res.text()) };
  };`;

export const tests = [
  {
    name: "read_file answers the word list's bytes and refuses fenced paths with the fence's text",
    async run(app) {
      const secret = join(app.home, "Library/Preferences/secret.plist");
      mkdirSync(join(app.home, "Library/Preferences"), { recursive: true });
      writeFileSync(secret, "secret");
      const r = await app.evaluate(
        `${call}
        const words = await __call('read_file', { path: '/usr/share/dict/words' });
        const head = new TextDecoder().decode(words.bytes.subarray(0, 64));
        return {
          size: words.bytes.length, head,
          library: await __call('read_file', { path: arguments[0] }),
          zero: await __call('read_file', { path: '/dev/zero' }),
          missing: await __call('read_file', {}),
          write: await __call('write_file', { path: '/tmp/notes.pdf', b64: 'AA==' }),
        };`,
        [secret],
      );
      assert.ok(r.size > 100000, `size ${r.size}`);
      assert.match(r.head, /^A\n/);
      assert.deepEqual(r.library, { err: `${secret} is not a file Orvane opens or saves.` });
      assert.deepEqual(r.zero, { err: "/dev/zero is not a file Orvane opens or saves." });
      assert.match(r.missing.err, /missing required key path/);
      assert.deepEqual(r.write, { err: "Orvane does not save .pdf files." });
    },
  },
  {
    name: "the gate refuses operations outside the table and the opener's scope",
    async run(app) {
      const r = await app.evaluate(`${call}
        return {
          close: await __call('plugin:window|close'),
          confirm: await __call('plugin:dialog|confirm', { message: 'x' }),
          file: await __call('plugin:opener|open_url', { url: 'file:///etc/passwd' }),
          withApp: await __call('plugin:opener|open_url', { url: 'https://www.orvane.app/', with: 'firefox' }),
          tray: await __call('plugin:tray|new'),
          full: await __call('plugin:window|is_fullscreen'),
        };`);
      assert.deepEqual(r.close, { err: "Command plugin:window|close not allowed by ACL" });
      assert.deepEqual(r.confirm, { err: "Command plugin:dialog|confirm not allowed by ACL" });
      assert.deepEqual(r.file, { err: "Not allowed to open url file:///etc/passwd" });
      assert.deepEqual(r.withApp, { err: "Not allowed to open url https://www.orvane.app/ with firefox" });
      assert.deepEqual(r.tray, { err: "plugin:tray|new is not supported on Linux." });
      assert.deepEqual(r.full, { ok: false });
    },
  },
  {
    name: "window size, resize events and the application menu",
    async run(app) {
      const r = await app.evaluate(`${call}
        const seen = [];
        const prev = window.__orvaneDispatch;
        window.__orvaneDispatch = (name, payload) => { seen.push([name, payload]); prev && prev(name, payload); };
        const id = await __call('plugin:event|listen', { event: 'window://resized' });
        const set = await __call('plugin:window|set_size', { width: 1300, height: 760 });
        for (let i = 0; i < 200 && !seen.length; i++) await new Promise((res) => setTimeout(res, 100));
        await __call('plugin:event|unlisten', { event: 'window://resized', id: id.ok });
        const open = await __call('plugin:menu|new', { kind: 'item', id: 'open', text: 'Open…', accelerator: 'CmdOrCtrl+O' });
        const file = await __call('plugin:menu|new', { kind: 'submenu', text: 'File', items: [open.ok] });
        const bar = await __call('plugin:menu|new', { kind: 'menu', items: [file.ok] });
        return {
          set, seen,
          bar: await __call('plugin:menu|set_as_app_menu', { rid: bar.ok }),
          text: await __call('plugin:menu|set_text', { rid: open.ok, text: 'Open a file…' }),
          bad: await __call('plugin:menu|set_enabled', { rid: 999, enabled: false }),
        };`);
      assert.deepEqual(r.set, { ok: null });
      assert.deepEqual(r.seen.at(-1), ["window://resized", { width: 1300, height: 760 }]);
      assert.deepEqual(r.bar, { ok: null });
      assert.deepEqual(r.text, { ok: null });
      assert.deepEqual(r.bad, { err: "menu: no menu item 999" });
    },
  },
];
