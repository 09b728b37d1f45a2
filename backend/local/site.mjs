// The product site's endpoints on their own origin: /api/notify, /api/send-verification (300 asks a
// day, enforced by the database), /api/contact and the plain review page /p/<id>.
import { asCaller } from './db.mjs';
import { ApiError, bearer, readJson, sendJson } from './http.mjs';
import { randomToken, sha256, verifyJwt } from './tokens.mjs';

const NOTIFY_KINDS = new Set(['version_published', 'production_deletion_scheduled', 'season_deletion_scheduled']);
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

const html = (text) => String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
const text = (v, max) => (typeof v === 'string' && v.trim() !== '' ? v.trim().slice(0, max) : null);

export function makeSite({ pool, jwtSecret, siteBase, mail, flags = {} }) {
  function signedIn(req, required) {
    const token = bearer(req);
    const claims = token ? verifyJwt(token, jwtSecret) : null;
    if (claims?.role === 'authenticated') return { role: 'authenticated', claims };
    if (required) throw new ApiError(401, 'unauthorized', 'Sign in first.');
    return { role: 'anon', claims: { role: 'anon' } };
  }

  async function sendVerification(req, res) {
    const caller = signedIn(req, true);
    const b = await readJson(req);
    // a test may have the next ask break before it is recorded, or lose its mail after
    const fails = flags.siteFails;
    flags.siteFails = null;
    if (fails === 'crash') {
      res.writeHead(500, { 'Content-Type': 'text/plain' });
      return res.end('Internal Server Error');
    }
    const email = text(b.email, 320);
    if (!UUID.test(String(b.projectId)) || !text(b.blockId, 200) || !email || !/^[^\s@]+@[^\s@]+$/.test(email)) {
      return sendJson(res, 400, { error: 'The ask needs a production, a credit and an address.' });
    }
    if (b.replyBy != null && !/^\d{4}-\d{2}-\d{2}$/.test(String(b.replyBy))) {
      return sendJson(res, 400, { error: 'The answer-by date is not a date.' });
    }
    const token = randomToken(24);
    try {
      await asCaller(pool, caller, (db) => db.query(`select public.ask_credit_verification(p_project => $1,
        p_block => $2, p_row => $3, p_email => $4, p_name => $5, p_role => $6, p_reply_by => $7::date,
        p_note => $8, p_token_hash => $9)`, [b.projectId, text(b.blockId, 200), text(b.rowId, 200), email,
        text(b.name, 300) ?? '', text(b.role, 300) ?? '', b.replyBy ?? null, text(b.note, 300), sha256(token)]));
    } catch (err) {
      const status = err.code === 'OV429' ? 429 : err.status ?? 500;
      return sendJson(res, status, { error: err.message });
    }
    const url = `${siteBase}/v/${token}`;
    if (fails === 'mail') return sendJson(res, 502, { url, error: 'The mail service did not answer.' });
    mail({ to: email, subject: 'Is your credit right?', text: `Please check how your name is written: ${url}`, url });
    return sendJson(res, 200, { url });
  }

  async function reviewPage(req, res, id) {
    const caller = signedIn(req, false);
    const page = (title, body) => {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end(`<!doctype html><meta charset="utf-8"><title>${html(title)}</title><h1>${html(title)}</h1>${body}`);
    };
    if (!UUID.test(id)) return page('Not found', '<p>There is no production at this address.</p>');
    const rows = await asCaller(pool, caller, async (db) => (await db.query(`select p.name, v.n, v.created_at,
      v.approved_at from public.projects p left join public.versions v on v.project_id = p.id
      where p.id = $1 order by v.n`, [id])).rows, { readOnly: true });
    if (!rows.length) return page('Sign in to review', '<p>Sign in with an account on this production to review it.</p>');
    const items = rows.filter((r) => r.n !== null).map((r) =>
      `<li>Version ${r.n}${r.approved_at ? ' (signed off)' : ''}</li>`).join('');
    return page(rows[0].name || 'Untitled', items ? `<ul>${items}</ul>` : '<p>Nothing to look at yet.</p>');
  }

  async function handle(req, res, path) {
    if (req.method === 'POST' && path === '/api/notify') {
      const caller = signedIn(req, true);
      const b = await readJson(req);
      if (!NOTIFY_KINDS.has(b.kind)) return sendJson(res, 400, { error: 'Unknown kind.' });
      mail({ to: 'notify', subject: b.kind, text: JSON.stringify({ ...b, by: caller.claims.sub }) });
      return sendJson(res, 200, { ok: true });
    }
    if (req.method === 'POST' && path === '/api/send-verification') return sendVerification(req, res);
    if (req.method === 'POST' && path === '/api/contact') {
      const caller = signedIn(req, false);
      const b = await readJson(req);
      mail({ to: 'support', subject: 'Problem report', text: JSON.stringify({ ...b, by: caller.claims.sub ?? null }) });
      return sendJson(res, 200, { ok: true });
    }
    const m = /^\/p\/([^/]+)$/.exec(path);
    if (req.method === 'GET' && m) return reviewPage(req, res, decodeURIComponent(m[1]));
    return sendJson(res, 404, { error: 'Not found' });
  }

  return { handle };
}
