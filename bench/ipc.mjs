// Command channel throughput in the real application window: raw bodies from
// the page to the host, with one and with several requests in flight, against
// a plain in-page copy of the same bytes; and small JSON call latency.
// Run: xvfb-run -a -s "-screen 0 1920x1080x24" node bench/ipc.mjs
import { App } from "../e2e/harness.mjs";

const app = await App.launch();
try {
  await app.setScriptTimeout(600000);
  const figures = await app.evaluate(`
    const post = (name, body, type) => fetch('/ipc/' + name, { method: 'POST', headers: { 'Content-Type': type }, body });
    const out = {};
    for (const [label, bytes] of [['8.3 MB (1080p frame)', 1920 * 1080 * 4], ['35 MB (4K frame)', 4096 * 2160 * 4]]) {
      const buf = new Uint8Array(bytes).fill(7);
      for (let i = 0; i < 2; i++) await post('update_installable', buf, 'application/octet-stream');
      for (const inFlight of [1, 4]) {
        const n = 16;
        const t0 = performance.now();
        for (let i = 0; i < n; i += inFlight) {
          await Promise.all(Array.from({ length: inFlight }, () => post('update_installable', buf, 'application/octet-stream')));
        }
        const ms = (performance.now() - t0) / n;
        out[label + ', ' + inFlight + ' in flight'] = { msPerCall: +ms.toFixed(2), MBps: Math.round(bytes / 1e6 / (ms / 1000)) };
      }
      const c0 = performance.now();
      for (let i = 0; i < 16; i++) buf.slice();
      const cms = (performance.now() - c0) / 16;
      out[label + ', in-page copy'] = { msPerCall: +cms.toFixed(2), MBps: Math.round(bytes / 1e6 / (cms / 1000)) };
    }
    const batches = [];
    for (let b = 0; b < 100; b++) {
      const t0 = performance.now();
      for (let i = 0; i < 10; i++) await post('macos_version', '{}', 'application/json');
      batches.push((performance.now() - t0) / 10);
    }
    batches.sort((a, b) => a - b);
    out['small JSON call (median of 100 batches of 10)'] = { msPerCall: +batches[50].toFixed(3) };
    return out;`);
  for (const [k, v] of Object.entries(figures)) console.log(`${k.padEnd(48)} ${JSON.stringify(v)}`);
} finally {
  await app.close();
}
