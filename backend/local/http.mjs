// Small HTTP helpers shared by the services: bodies, JSON answers, CORS and API errors.

export const API_VERSION = '2024-01-01';
const MAX_BODY = 64 << 20;

/** Origins a web view may call from: the app's own scheme and the Vite dev server. */
const ORIGINS = new Set(['app://localhost', 'http://localhost:5173', 'http://127.0.0.1:5173']);

export class ApiError extends Error {
  constructor(status, code, message, details = null, hint = null) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
    this.hint = hint;
  }
}

export function cors(req, res) {
  const origin = req.headers.origin;
  if (origin && ORIGINS.has(origin)) {
    res.setHeader('Access-Control-Allow-Origin', origin);
    res.setHeader('Vary', 'Origin');
    res.setHeader('Access-Control-Allow-Credentials', 'true');
  }
  res.setHeader('Access-Control-Allow-Methods', 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS');
  res.setHeader('Access-Control-Allow-Headers', 'authorization, apikey, content-type, x-client-info, prefer, ' +
    'range, range-unit, accept, accept-profile, content-profile, x-upsert, cache-control, x-retry-count, ' +
    'x-supabase-api-version, x-test-secret');
  res.setHeader('Access-Control-Expose-Headers', 'Content-Range, X-Supabase-Api-Version, Location');
  res.setHeader('Access-Control-Max-Age', '600');
}

export function readBody(req, limit = MAX_BODY) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (c) => {
      size += c.length;
      if (size > limit) {
        reject(new ApiError(413, 'PGRST413', 'Payload too large'));
        req.destroy();
      } else chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

const LARGE = 256 << 10;
const WS = new Set([9, 10, 13, 32]);

/**
 * The top-level keys of a JSON object's text, found without building the object; null when the text
 * does not look like one object. The database parses the text itself and refuses it when it is not JSON.
 */
export function objectKeys(text) {
  let i = 0;
  const ws = () => { while (WS.has(text.charCodeAt(i))) i++; };
  const string = () => {
    const start = i++;
    while (i < text.length && text[i] !== '"') i += text[i] === '\\' ? 2 : 1;
    i++;
    return text.slice(start, i);
  };
  ws();
  if (text[i++] !== '{') return null;
  const keys = [];
  for (;;) {
    ws();
    if (text[i] === '}' && keys.length === 0) return keys;
    if (text[i] !== '"') return null;
    try {
      keys.push(JSON.parse(string()));
    } catch {
      return null;
    }
    ws();
    if (text[i++] !== ':') return null;
    for (let depth = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '"') {
        string();
        i--;
      } else if (c === '{' || c === '[') depth++;
      else if (c === '}' || c === ']') {
        if (depth === 0) break;
        depth--;
      } else if (c === ',' && depth === 0) break;
    }
    if (text[i] === '}') {
      i++;
      ws();
      return i === text.length ? keys : null;
    }
    if (text[i++] !== ',') return null;
  }
}

/**
 * The JSON body and its text. A large object is not parsed here: its keys are enough, and its
 * value (`value` then holds only the keys) is read by the database from the text.
 */
export async function readJsonText(req) {
  const raw = (await readBody(req)).toString('utf8');
  if (raw.trim() === '') return { value: {}, text: '{}' };
  const keys = raw.length > LARGE ? objectKeys(raw) : null;
  if (keys) return { value: Object.fromEntries(keys.map((k) => [k, true])), text: raw };
  try {
    return { value: JSON.parse(raw), text: raw };
  } catch {
    throw new ApiError(400, 'PGRST102', 'Empty or invalid json');
  }
}

export const readJson = async (req) => (await readJsonText(req)).value;

/** Form fields of an application/x-www-form-urlencoded or JSON body. */
export async function readFields(req) {
  const type = String(req.headers['content-type'] || '');
  if (type.includes('application/x-www-form-urlencoded')) {
    return Object.fromEntries(new URLSearchParams((await readBody(req)).toString('utf8')));
  }
  return readJson(req);
}

export function sendJson(res, status, value, headers = {}) {
  const body = typeof value === 'string' ? value : JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', ...headers });
  res.end(body);
}

export function sendError(res, err) {
  if (err instanceof ApiError) {
    sendJson(res, err.status, {
      code: err.code, message: err.message, details: err.details, hint: err.hint, ...(err.extra ?? {}),
    });
  } else {
    sendJson(res, 500, { code: 'XX000', message: 'Internal error', details: null, hint: null });
    console.error('local backend:', err?.stack || err);
  }
}

export function bearer(req) {
  const m = /^Bearer\s+(.+)$/i.exec(String(req.headers.authorization || ''));
  return m ? m[1].trim() : null;
}
