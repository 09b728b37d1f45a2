// A render whose page goes away (reload or navigation) is aborted by the host:
// nothing is left half-written and no encoder keeps running.
import assert from "node:assert/strict";
import { mkdirSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { encodersWriting } from "../procs.mjs";

export const tests = [
  {
    name: "reloading the main page aborts its running render",
    async run(app) {
      const out = join(app.home, "renders");
      mkdirSync(out, { recursive: true });
      const begun = await app.evaluate(
        `const post = async (name, body, headers = { 'Content-Type': 'application/json' }) => {
           const r = await fetch('/ipc/' + name, { method: 'POST', headers, body });
           const t = await r.text();
           if (!r.ok) throw new Error(t);
           return JSON.parse(t);
         };
         const b = await post('begin_export', JSON.stringify({ outDir: arguments[0], basename: 'gone', width: 64, height: 36,
           fpsNum: 24, fpsDen: 1, formats: ['h264', 'png'] }));
         await post('write_frame', new Uint8Array(64 * 36 * 4),
           { 'Content-Type': 'application/octet-stream', index: '0', session: String(b.session) });
         return b;`,
        [out],
      );
      assert.equal(begun.paths.length, 2);
      assert.ok(readdirSync(out).length > 0, "the render wrote its partial outputs");
      assert.ok(encodersWriting(out).length > 0, "the encoder runs");
      await app.cmd("POST", "/refresh", {});
      await app.waitFor(() => readdirSync(out).length === 0 && encodersWriting(out).length === 0, { timeout: 15000 });
      const again = await app.evaluate(
        `const r = await fetch('/ipc/finish_export', { method: 'POST', headers: { 'Content-Type': 'application/json' },
           body: JSON.stringify({ session: arguments[0] }) });
         return [r.status, await r.text()];`,
        [begun.session],
      );
      assert.notEqual(again[0], 200, "the session is gone");
    },
  },
];
