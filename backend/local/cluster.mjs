// A throwaway PostgreSQL 15 cluster in a temporary folder on a loopback port, for the local backend.
// Run through `runuser -u postgres` when this process is root, since the server refuses root.
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import fs from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const BIN = process.env.ORVANE_PG_BIN || '/usr/lib/postgresql/15/bin';
const ADMIN = 'backend_admin';

/** A port the OS had free on 127.0.0.1 a moment ago. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

async function asOwner(args, owner, timeout) {
  const cmd = owner ? ['runuser', ['-u', owner, '--', ...args]] : [args[0], args.slice(1)];
  return run(cmd[0], cmd[1], { timeout, maxBuffer: 4 << 20 });
}

/**
 * Makes and starts a cluster under `root` (an existing folder). Answers its connection details and a
 * stop() that stops the server and removes its folder.
 */
export async function startCluster(root) {
  const owner = process.getuid?.() === 0 ? 'postgres' : null;
  const dir = path.join(root, 'pg');
  await fs.mkdir(dir, { mode: 0o700 });
  const password = randomBytes(18).toString('hex');
  const pwfile = path.join(dir, 'pw');
  await fs.writeFile(pwfile, password + '\n', { mode: 0o600 });
  if (owner) {
    await fs.chmod(root, 0o711);
    await run('chown', ['-R', `${owner}:`, dir]);
  }
  const data = path.join(dir, 'data');
  await asOwner([path.join(BIN, 'initdb'), '-D', data, '-U', ADMIN, '--pwfile', pwfile, '--auth', 'scram-sha-256',
    '-E', 'UTF8', '--locale', 'C.UTF-8', '--no-sync'], owner, 60_000);
  await fs.rm(pwfile);

  let port;
  let lastError;
  for (let attempt = 0; attempt < 3 && !port; attempt++) {
    const candidate = await freePort();
    try {
      await asOwner([path.join(BIN, 'pg_ctl'), '-D', data, '-l', path.join(dir, 'server.log'), '-w', '-t', '30',
        '-o', `-p ${candidate} -c listen_addresses=127.0.0.1 -k ${dir} -c fsync=off -c synchronous_commit=off ` +
          '-c full_page_writes=off -c max_connections=60', 'start'], owner, 45_000);
      port = candidate;
    } catch (err) {
      lastError = err;
    }
  }
  if (!port) throw new Error(`PostgreSQL did not start: ${lastError?.stderr || lastError?.message}`);

  let stopped = false;
  return {
    host: '127.0.0.1',
    port,
    user: ADMIN,
    password,
    async stop() {
      if (stopped) return;
      stopped = true;
      try {
        await asOwner([path.join(BIN, 'pg_ctl'), '-D', data, '-m', 'fast', '-w', '-t', '20', 'stop'], owner, 30_000);
      } catch {
        // the folder goes anyway; a server left without its folder exits on its own
      }
      await fs.rm(dir, { recursive: true, force: true });
    },
  };
}
