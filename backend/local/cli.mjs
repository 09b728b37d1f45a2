// Runs the local backend from a shell until Ctrl+C or SIGTERM. Prints one JSON line with the
// origins, the CA file and the publishable key; the test secret is only in `stateFile` (mode 0600)
// inside the backend's temporary folder.
import fs from 'node:fs/promises';
import path from 'node:path';
import { start } from './index.mjs';

const options = {};
const names = { '--backend-port': 'backendPort', '--site-port': 'sitePort', '--publishable-key': 'publishableKey',
  '--cert-dir': 'certDir' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = names[argv[i]];
  if (!name || argv[i + 1] === undefined) {
    console.error(`usage: cli.mjs [${Object.keys(names).map((n) => `${n} VALUE`).join('] [')}]`);
    process.exit(2);
  }
  options[name] = name.endsWith('Port') ? Number(argv[i + 1]) : argv[i + 1];
}
const b = await start(options);
const stateFile = path.join(b.dir, 'state.json');
const { backendUrl, siteBase, caFile, certFile, publishableKey, testSecret } = b;
await fs.writeFile(stateFile, JSON.stringify({ backendUrl, siteBase, caFile, certFile, publishableKey, testSecret }),
  { mode: 0o600 });
console.log(JSON.stringify({ backendUrl, siteBase, caFile, certFile, publishableKey, stateFile }));

let stopping = false;
const stop = async () => {
  if (stopping) return;
  stopping = true;
  await b.stop();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
