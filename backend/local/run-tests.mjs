// Starts the local backend, runs the contract tests against it with the client library, stops it.
// `node run-tests.mjs [--out result.json] [test files...]`; the result holds { passed, failed }.
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { SCHEMA_FILE, clientEnv, start } from './index.mjs';

const args = process.argv.slice(2);
const outAt = args.indexOf('--out');
const out = outAt >= 0 ? args.splice(outAt, 2)[1] : null;
const dir = path.join(import.meta.dirname, 'test');
const files = args.length ? args : (await fs.readdir(dir)).filter((f) => f.endsWith('.test.mjs')).map((f) => path.join(dir, f));

let passed = 0;
let failed = 1;
const backend = await start();
try {
  // the schema applies over itself: the tests then run on a database that had it twice
  await backend.sql(await fs.readFile(SCHEMA_FILE, 'utf8'));
  const child = spawn(process.execPath, ['--test', '--test-reporter=tap', '--test-concurrency=4', ...files], {
    env: { ...process.env, ...clientEnv(backend) },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let tap = '';
  child.stdout.on('data', (d) => { tap += d; process.stdout.write(d); });
  const timer = setTimeout(() => child.kill('SIGKILL'), 150_000);
  await new Promise((r) => child.on('close', r));
  clearTimeout(timer);
  const count = (word) => Number(new RegExp(`^# ${word} (\\d+)$`, 'm').exec(tap)?.[1] ?? NaN);
  if (Number.isFinite(count('pass')) && Number.isFinite(count('fail'))) {
    passed = count('pass');
    failed = count('fail') + (count('cancelled') || 0);
  }
} finally {
  await backend.stop();
}
console.log(`contract tests: ${passed} passed, ${failed} failed`);
if (out) await fs.writeFile(out, JSON.stringify({ passed, failed }));
process.exit(failed ? 1 : 0);
