// The storage service under /storage/v1: uploads (raw or multipart), listing, downloads, signed
// addresses and public objects. Metadata lives in storage.objects, written as the caller so the
// database's access functions decide; the bytes live in files named by object id.
import crypto from 'node:crypto';
import fs from 'node:fs/promises';
import path from 'node:path';
import { asCaller } from './db.mjs';
import { ApiError, readBody, readJson, sendJson } from './http.mjs';

const MAX_SIGN_SECONDS = 7 * 24 * 3600;

const storageError = (status, error, message) =>
  Object.assign(new ApiError(status, String(status), message), { extra: { statusCode: String(status), error } });
const notFound = () => storageError(404, 'not_found', 'Object not found');

/** The file part of a multipart body: the part with a file name, else the last that is not a field. */
function multipartFile(body, type) {
  const m = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(type);
  if (!m) throw storageError(400, 'InvalidRequest', 'Multipart body without a boundary');
  const boundary = Buffer.from(`--${m[1] || m[2]}`);
  const parts = [];
  let at = body.indexOf(boundary);
  while (at >= 0) {
    const start = at + boundary.length + 2;
    const next = body.indexOf(boundary, start);
    if (next < 0) break;
    const part = body.subarray(start, next - 2);
    const split = part.indexOf('\r\n\r\n');
    if (split >= 0) {
      const head = part.subarray(0, split).toString('utf8');
      parts.push({
        name: /name="([^"]*)"/i.exec(head)?.[1] ?? '',
        filename: /filename="([^"]*)"/i.exec(head)?.[1],
        type: /content-type:\s*([^\r\n]+)/i.exec(head)?.[1]?.trim(),
        data: part.subarray(split + 4),
      });
    }
    at = next;
  }
  const file = parts.find((p) => p.filename !== undefined)
    ?? parts.filter((p) => p.name !== 'cacheControl' && p.name !== 'metadata').pop();
  if (!file) throw storageError(400, 'InvalidRequest', 'Multipart body without a file');
  return file;
}

/** Bucket and object name of a path "<bucket>/<name>"; names may not climb or be absolute. */
function split(rest) {
  const decoded = rest.split('/').map((s) => decodeURIComponent(s));
  const [bucket, ...name] = decoded;
  const objectName = name.join('/');
  if (!bucket || !objectName || name.some((s) => s === '' || s === '.' || s === '..')) {
    throw storageError(400, 'InvalidKey', 'Invalid key');
  }
  return { bucket, name: objectName };
}

export function makeStorage({ pool, admin, dir, signSecret, backendUrl }) {
  const fileOf = (id) => path.join(dir, String(id));
  const sign = (text) => crypto.createHmac('sha256', signSecret).update(text).digest('base64url');

  async function upload(req, res, rest, replace) {
    const { bucket, name } = split(rest);
    const raw = await readBody(req);
    const type = String(req.headers['content-type'] || 'application/octet-stream');
    const file = type.startsWith('multipart/form-data') ? multipartFile(raw, type) : { data: raw, type };
    const upsert = replace || String(req.headers['x-upsert']) === 'true';
    const meta = { size: file.data.length, mimetype: file.type || 'application/octet-stream',
      cacheControl: String(req.headers['cache-control'] || 'max-age=3600'),
      eTag: `"${crypto.createHash('md5').update(file.data).digest('hex')}"` };
    const tmp = path.join(dir, `.up-${crypto.randomUUID()}`);
    await fs.writeFile(tmp, file.data);
    try {
      const row = await asCaller(pool, req.caller, async (db) => {
        const sql = replace
          ? 'update storage.objects set metadata = $3, owner = auth.uid() where bucket_id = $1 and name = $2 returning id'
          : 'insert into storage.objects (bucket_id, name, owner, metadata) values ($1, $2, auth.uid(), $3)' +
            (upsert ? ' on conflict (bucket_id, name) do update set metadata = excluded.metadata, owner = excluded.owner' : '') +
            ' returning id';
        const r = (await db.query(sql, [bucket, name, meta])).rows[0];
        if (!r) throw notFound();
        // the bytes take their place before the row commits, so a committed row always has them
        await fs.rename(tmp, fileOf(r.id));
        return r;
      });
      return sendJson(res, 200, { Key: `${bucket}/${name}`, Id: row.id });
    } catch (err) {
      await fs.rm(tmp, { force: true });
      if (err.code === '23505') throw storageError(409, 'Duplicate', 'The resource already exists');
      if (err.code === '42501' || err.code === '401' || err.code === '403') {
        throw storageError(403, 'Unauthorized', 'new row violates row-level security policy');
      }
      if (err.code === '23503') throw storageError(404, 'Bucket not found', 'Bucket not found');
      throw err;
    }
  }

  async function find(caller, bucket, name) {
    const row = await asCaller(pool, caller, async (db) => (await db.query(
      'select id, metadata from storage.objects where bucket_id = $1 and name = $2', [bucket, name])).rows[0],
    { readOnly: true });
    if (!row) throw notFound();
    return row;
  }

  async function sendObject(res, row, head) {
    let data;
    try {
      data = await fs.readFile(fileOf(row.id));
    } catch {
      throw notFound();
    }
    res.writeHead(200, { 'Content-Type': row.metadata?.mimetype || 'application/octet-stream',
      'Content-Length': data.length, 'Cache-Control': row.metadata?.cacheControl || 'no-cache', ETag: row.metadata?.eTag || '' });
    res.end(head ? undefined : data);
  }

  async function list(req, res, bucket) {
    const body = await readJson(req);
    const prefix = String(body.prefix ?? '').replace(/^\/+|\/+$/g, '');
    const limit = Math.min(Math.max(Number.parseInt(body.limit ?? 100, 10) || 100, 1), 10_000);
    const offset = Math.max(Number.parseInt(body.offset ?? 0, 10) || 0, 0);
    const search = String(body.search ?? '');
    const column = ['name', 'created_at', 'updated_at'].includes(body.sortBy?.column) ? body.sortBy.column : 'name';
    const order = String(body.sortBy?.order).toLowerCase() === 'desc' ? 'desc' : 'asc';
    // one level below the prefix: objects there, and the folders that hold deeper ones
    const rows = await asCaller(pool, req.caller, async (db) => (await db.query(`
      with inside as (
        select o.*, substr(o.name, length($2) + 1) as tail from storage.objects o
        where o.bucket_id = $1 and ($2 = '' or starts_with(o.name, $2))),
      entries as (
        select split_part(tail, '/', 1) as name, null::uuid as id, null::timestamptz as created_at,
          null::timestamptz as updated_at, null::jsonb as metadata
        from inside where position('/' in tail) > 0 group by split_part(tail, '/', 1)
        union all
        select tail, id, created_at, updated_at, metadata from inside where position('/' in tail) = 0)
      select * from entries where ($3 = '' or starts_with(name, $3))
      order by (id is not null), ${column} ${order}, name limit $4 offset $5`,
    [bucket, prefix ? `${prefix}/` : '', search, limit, offset])).rows, { readOnly: true });
    return sendJson(res, 200, rows.map((r) => ({ ...r, last_accessed_at: r.updated_at })));
  }

  async function signOne(caller, bucket, name, expiresIn) {
    await find(caller, bucket, name);
    const exp = Math.floor(Date.now() / 1000) + expiresIn;
    const payload = Buffer.from(JSON.stringify({ url: `${bucket}/${name}`, exp })).toString('base64url');
    const token = `${payload}.${sign(payload)}`;
    return `/object/sign/${bucket}/${name.split('/').map(encodeURIComponent).join('/')}?token=${token}`;
  }

  function expiry(value) {
    const n = Number(value);
    if (!Number.isInteger(n) || n < 1 || n > MAX_SIGN_SECONDS) {
      throw storageError(400, 'InvalidRequest', 'expiresIn must be a whole number of seconds, at most a week');
    }
    return n;
  }

  async function signed(req, res, rest, params, head) {
    const { bucket, name } = split(rest);
    const [payload, mac] = String(params.get('token') ?? '').split('.');
    let claim = null;
    if (payload && mac && mac.length === sign(payload).length
      && crypto.timingSafeEqual(Buffer.from(mac), Buffer.from(sign(payload)))) {
      claim = JSON.parse(Buffer.from(payload, 'base64url').toString());
    }
    if (!claim || claim.url !== `${bucket}/${name}`) throw storageError(400, 'InvalidSignature', 'The signature is invalid');
    if (claim.exp * 1000 <= Date.now()) throw storageError(400, 'InvalidJWT', '"exp" claim timestamp check failed');
    const [row] = (await admin.query('select id, metadata from storage.objects where bucket_id = $1 and name = $2',
      [bucket, name])).rows;
    if (!row) throw notFound();
    return sendObject(res, row, head);
  }

  async function publicObject(res, rest, head) {
    const { bucket, name } = split(rest);
    const [row] = (await admin.query(`select o.id, o.metadata from storage.objects o join storage.buckets b
      on b.id = o.bucket_id and b.public where o.bucket_id = $1 and o.name = $2`, [bucket, name])).rows;
    if (!row) throw notFound();
    return sendObject(res, row, head);
  }

  async function removeMany(req, res, bucket) {
    const body = await readJson(req);
    const names = Array.isArray(body.prefixes) ? body.prefixes.map(String) : [];
    const rows = await asCaller(pool, req.caller, async (db) => (await db.query(
      'delete from storage.objects where bucket_id = $1 and name = any ($2) returning id, name, bucket_id, metadata',
      [bucket, names])).rows);
    await Promise.all(rows.map((r) => fs.rm(fileOf(r.id), { force: true })));
    return sendJson(res, 200, rows.map((r) => ({ ...r, bucket_id: bucket })));
  }

  /** Paths reachable without the API key: public objects and signed addresses. */
  function isOpen(req, p) {
    return (req.method === 'GET' || req.method === 'HEAD') && /^\/object\/(public|sign)\//.test(p);
  }

  async function handle(req, res, p, params) {
    const head = req.method === 'HEAD';
    let m;
    if ((m = /^\/object\/public\/(.+)$/.exec(p)) && (req.method === 'GET' || head)) return publicObject(res, m[1], head);
    if ((m = /^\/object\/sign\/(.+)$/.exec(p)) && (req.method === 'GET' || head)) return signed(req, res, m[1], params, head);
    if ((m = /^\/object\/sign\/([^/]+)$/.exec(p)) && req.method === 'POST') {
      const body = await readJson(req);
      const expiresIn = expiry(body.expiresIn);
      const paths = Array.isArray(body.paths) ? body.paths.map(String) : [];
      const out = [];
      for (const name of paths) {
        try {
          out.push({ path: name, signedURL: await signOne(req.caller, m[1], name, expiresIn), error: null });
        } catch (err) {
          out.push({ path: name, signedURL: null, error: err.message });
        }
      }
      return sendJson(res, 200, out);
    }
    if ((m = /^\/object\/sign\/(.+)$/.exec(p)) && req.method === 'POST') {
      const { bucket, name } = split(m[1]);
      const expiresIn = expiry((await readJson(req)).expiresIn);
      return sendJson(res, 200, { signedURL: await signOne(req.caller, bucket, name, expiresIn) });
    }
    if ((m = /^\/object\/list\/([^/]+)$/.exec(p)) && req.method === 'POST') return list(req, res, decodeURIComponent(m[1]));
    if ((m = /^\/object\/(?:authenticated\/)?(.+)$/.exec(p)) && (req.method === 'GET' || head)) {
      const { bucket, name } = split(m[1]);
      return sendObject(res, await find(req.caller, bucket, name), head);
    }
    if ((m = /^\/object\/([^/]+)$/.exec(p)) && req.method === 'DELETE') return removeMany(req, res, decodeURIComponent(m[1]));
    if ((m = /^\/object\/(.+)$/.exec(p)) && (req.method === 'POST' || req.method === 'PUT')) {
      return upload(req, res, m[1], req.method === 'PUT');
    }
    if (req.method === 'GET' && p === '/bucket') {
      return sendJson(res, 200, (await asCaller(pool, req.caller, (db) => db.query('select * from storage.buckets order by id'),
        { readOnly: true })).rows);
    }
    throw storageError(404, 'not_found', 'Not found');
  }

  /** Puts an object in place as the service (seeding the public library). */
  async function seed(bucket, name, data, mimetype) {
    const meta = { size: data.length, mimetype, cacheControl: 'max-age=3600',
      eTag: `"${crypto.createHash('md5').update(data).digest('hex')}"` };
    const [r] = (await admin.query(`insert into storage.objects (bucket_id, name, metadata) values ($1, $2, $3)
      on conflict (bucket_id, name) do update set metadata = excluded.metadata returning id`, [bucket, name, meta])).rows;
    await fs.writeFile(fileOf(r.id), data);
  }

  const forget = (ids) => Promise.all(ids.map((id) => fs.rm(fileOf(id), { force: true })));

  return { handle, isOpen, seed, forget, backendUrl };
}
