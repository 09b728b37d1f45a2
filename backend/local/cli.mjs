// Runs the local backend from a shell until Ctrl+C or SIGTERM. Prints one JSON line with the
// origins, the CA file and the publishable key; the test secret is only in `stateFile` (mode 0600)
// inside the backend's temporary folder.
import fs from 'node:fs/promises';
import path from 'node:path';
import { start } from './index.mjs';

const b = await start();
const stateFile = path.join(b.dir, 'state.json');
const { backendUrl, siteBase, caFile, publishableKey, testSecret } = b;
await fs.writeFile(stateFile, JSON.stringify({ backendUrl, siteBase, caFile, publishableKey, testSecret }),
  { mode: 0o600 });
console.log(JSON.stringify({ backendUrl, siteBase, caFile, publishableKey, stateFile }));

let stopping = false;
const stop = async () => {
  if (stopping) return;
  stopping = true;
  await b.stop();
  process.exit(0);
};
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
