// The local backend: start() makes a temporary folder, a throwaway CA, a PostgreSQL 15 cluster with
// the backend's schema, and two HTTPS listeners on loopback (the backend origin and the site origin);
// stop() ends them and removes everything. Secrets stay in this process and its temporary folder.
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import pg from 'pg';
import { makeAuth } from './auth.mjs';
import { readCatalogue } from './catalogue.mjs';
import { makeCertificates } from './certs.mjs';
import { startCluster } from './cluster.mjs';
import { makeHooks } from './hooks.mjs';
import { API_VERSION, ApiError, bearer, cors, sendError, sendJson } from './http.mjs';
import { seedLogos } from './logos.mjs';
import { handleRest } from './rest.mjs';
import { makeSite } from './site.mjs';
import { makeStorage } from './storage.mjs';
import { safeEqual, verifyJwt } from './tokens.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SCHEMA_FILE = path.join(here, '..', 'schema.sql');
const URL_SAFE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

const key = (prefix) => prefix + Array.from(crypto.randomBytes(31), (b) => URL_SAFE[b & 63]).join('');

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server.address().port));
  });
}

/** Environment for a child process that talks to a started backend: it trusts the CA and knows the origins. */
export const clientEnv = (b) => ({ NODE_EXTRA_CA_CERTS: b.caFile, ORVANE_BACKEND_URL: b.backendUrl,
  ORVANE_SITE_BASE: b.siteBase, ORVANE_BACKEND_PUBLISHABLE_KEY: b.publishableKey, ORVANE_TEST_SECRET: b.testSecret });

/** The caller a request speaks for: the API key names the project, the bearer token the user. */
function callerOf(req, params, keys, jwtSecret) {
  const apikey = req.headers.apikey ?? params.get('apikey');
  const service = apikey !== undefined && apikey !== null && safeEqual(apikey, keys.secret);
  if (!service && !(apikey && safeEqual(apikey, keys.publishable))) {
    throw Object.assign(new ApiError(401, 'invalid_api_key', 'Invalid API key'), { extra: { msg: 'Invalid API key' } });
  }
  const token = bearer(req);
  if (!token || safeEqual(token, keys.publishable)) return { role: 'anon', claims: { role: 'anon' } };
  if (safeEqual(token, keys.secret)) return { role: 'service_role', claims: { role: 'service_role' } };
  const claims = verifyJwt(token, jwtSecret);
  if (!claims || (claims.role !== 'authenticated' && claims.role !== 'anon')) {
    throw new ApiError(401, 'PGRST301', 'JWT expired or invalid');
  }
  return { role: claims.role, claims };
}

/**
 * Starts the local backend. Options: `backendPort`, `sitePort` (0, the default, asks the OS);
 * `publishableKey` (else a new one); `certDir`, a folder that keeps the CA and the leaf certificate
 * between runs (else they are made in the temporary folder).
 * Answers { backendUrl, siteBase, caFile, certFile, publishableKey, testSecret, dir, sql, stop }.
 */
export async function start({ backendPort = 0, sitePort = 0, publishableKey = null, certDir = null, quiet = true } = {}) {
  if (publishableKey !== null && !/^sb_publishable_[A-Za-z0-9_-]{31}$/.test(publishableKey)) {
    throw new Error('a publishable key is sb_publishable_ and 31 URL-safe characters');
  }
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), 'orvane-backend-'));
  const cleanups = [() => fs.rm(dir, { recursive: true, force: true })];
  const stop = async () => {
    while (cleanups.length) await cleanups.pop()().catch(() => {});
  };
  try {
    const certs = await makeCertificates(certDir ?? dir);
    const cluster = await startCluster(dir);
    cleanups.push(() => cluster.stop());
    const conn = { host: cluster.host, port: cluster.port, database: 'postgres' };
    const admin = new pg.Pool({ ...conn, user: cluster.user, password: cluster.password, max: 6 });
    cleanups.push(() => admin.end());
    await admin.query(await fs.readFile(SCHEMA_FILE, 'utf8'));
    const authPassword = crypto.randomBytes(18).toString('hex');
    await admin.query(`alter role authenticator password '${authPassword}'`);
    const pool = new pg.Pool({ ...conn, user: 'authenticator', password: authPassword, max: 16 });
    cleanups.push(() => pool.end());
    const cat = await readCatalogue(admin);

    const keys = { publishable: publishableKey ?? key('sb_publishable_'), secret: key('sb_secret_') };
    const jwtSecret = crypto.randomBytes(32).toString('base64url');
    const testSecret = crypto.randomBytes(24).toString('base64url');
    const files = path.join(dir, 'objects');
    await fs.mkdir(files, { mode: 0o700 });

    const backend = https.createServer({ key: certs.key, cert: certs.cert });
    const site = https.createServer({ key: certs.key, cert: certs.cert });
    cleanups.push(() => new Promise((r) => { backend.closeAllConnections?.(); backend.close(() => r()); }));
    cleanups.push(() => new Promise((r) => { site.closeAllConnections?.(); site.close(() => r()); }));
    for (const server of [backend, site]) {
      // clients keep connections while they build their next large body
      server.keepAliveTimeout = 30_000;
      server.headersTimeout = 31_000;
    }
    const bPort = await listen(backend, backendPort);
    const sPort = await listen(site, sitePort);
    const backendUrl = `https://127.0.0.1:${bPort}`;
    const siteBase = `https://127.0.0.1:${sPort}`;

    const mailbox = [];
    const mail = (m) => mailbox.push({ ...m, at: new Date().toISOString() });
    const flags = { failNext: new Set(), denyGoogle: false, siteFails: null };
    const ctx = {
      pool, cat,
      beforeCall: (fn) => (flags.failNext.delete(fn) ? new ApiError(400, 'OV500', `${fn} failed on purpose`) : null),
    };
    const auth = makeAuth({ admin, jwtSecret, backendUrl, mail, flags });
    const storage = makeStorage({ pool, admin, dir: files, signSecret: crypto.randomBytes(32), backendUrl });
    const siteApp = makeSite({ pool, jwtSecret, siteBase, mail, flags });
    const hooks = makeHooks({ admin, pool, auth, storage, mailbox, flags });
    cleanups.push(() => hooks.close());
    await seedLogos(storage);

    const serve = (handler) => async (req, res) => {
      res.setHeader('X-Supabase-Api-Version', API_VERSION);
      cors(req, res);
      if (req.method === 'OPTIONS') {
        res.writeHead(204);
        return res.end();
      }
      try {
        const url = new URL(req.url, 'https://127.0.0.1');
        await handler(req, res, url.pathname, url.searchParams);
      } catch (err) {
        if (!res.headersSent) sendError(res, err);
        else res.destroy();
      }
    };
    backend.on('request', serve(async (req, res, p, params) => {
      if (!quiet) console.log(req.method, p);
      let m;
      if ((m = /^\/rest\/v1(\/.*)$/.exec(p))) {
        req.caller = callerOf(req, params, keys, jwtSecret);
        return handleRest(ctx, req, res, m[1], params);
      }
      if ((m = /^\/auth\/v1(\/.*)$/.exec(p))) {
        if (!(req.method === 'GET' && m[1] === '/authorize')) callerOf(req, params, keys, jwtSecret);
        return auth.handle(req, res, m[1], params);
      }
      if ((m = /^\/storage\/v1(\/.*)$/.exec(p))) {
        req.caller = storage.isOpen(req, m[1]) ? { role: 'anon', claims: { role: 'anon' } }
          : callerOf(req, params, keys, jwtSecret);
        return storage.handle(req, res, m[1], params);
      }
      if (p.startsWith('/test/')) {
        const given = req.headers['x-test-secret'];
        if (!given || !safeEqual(given, testSecret)) return sendJson(res, 404, { error: 'Not found' });
        return hooks.handle(req, res, p, params);
      }
      return sendJson(res, 404, { error: 'Not found' });
    }));
    site.on('request', serve((req, res, p) => siteApp.handle(req, res, p)));

    // sql() runs as the database's owner, for benchmarks and set-up inside this process only
    const sql = (text, values) => admin.query(text, values).then((r) => (Array.isArray(r) ? r.at(-1) : r).rows);
    return { backendUrl, siteBase, caFile: certs.caFile, certFile: certs.certFile, publishableKey: keys.publishable,
      testSecret, dir, sql, stop };
  } catch (err) {
    await stop();
    throw err;
  }
}
