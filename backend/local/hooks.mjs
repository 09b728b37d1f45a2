// Test hooks under /test, answered only to a request carrying the run's test secret: the mailbox,
// what the browser, a reviewer or another computer would do, and faults on demand.
import { asCaller, beginAs } from './db.mjs';
import { ApiError, readJson, sendJson } from './http.mjs';
import { base32 } from './tokens.mjs';
import crypto from 'node:crypto';

const EDIT_FIELDS = ['block_id', 'row_id', 'field', 'old_value', 'new_value', 'op', 'after_row_id'];

/** The insert of a browser edit `{projectId, edit}` by whoever the transaction speaks for. */
const editInsert = (b) => ({
  sql: `insert into public.staged_edits (project_id, ${EDIT_FIELDS.join(', ')}, author_id)
    values ($1, ${EDIT_FIELDS.map((_, i) => `$${i + 2}`).join(', ')}, auth.uid()) returning id`,
  values: [b.projectId, ...EDIT_FIELDS.map((k) => b.edit?.[k] ?? null)],
});

export function makeHooks({ admin, pool, auth, storage, mailbox, flags }) {
  const one = async (sql, values) => (await admin.query(sql, values)).rows[0] ?? null;
  const held = new Map();
  async function finish(ticket, how) {
    const h = held.get(ticket);
    if (!h) return { done: false };
    held.delete(ticket);
    clearTimeout(h.timer);
    try {
      await h.db.query(how);
    } finally {
      h.db.release();
    }
    return { done: true };
  }

  const routes = {
    'GET /test/mailbox': async (b, params) => mailbox.filter((m) => !params.get('to')
      || m.to.toLowerCase() === params.get('to').toLowerCase()),
    // a confirmed account with a password, without going through the mailbox
    'POST /test/users': async (b) => {
      const u = await auth.createUser(String(b.email), { password: b.password ?? null, confirmed: b.confirmed !== false });
      return { id: u.id, email: u.email };
    },
    'POST /test/members': async (b) => one(`insert into public.project_members (project_id, user_id, role, email,
      accepted_at) select $1, $2, $3, u.email, case when $4 then now() end from auth.users u where u.id = $2
      on conflict (project_id, user_id) do update set role = excluded.role, accepted_at = excluded.accepted_at
      returning id`, [b.projectId, b.userId, b.role ?? 'reviewer', b.accepted !== false]),
    // the browser's edit: as a signed-in reviewer (row rules apply) or as a guest of the review page
    'POST /test/stage-edit': async (b) => {
      const { sql, values } = editInsert(b);
      if (!b.as) return one(sql, values);
      const claims = { sub: b.as, role: 'authenticated' };
      return asCaller(pool, { role: 'authenticated', claims }, async (db) => (await db.query(sql, values)).rows[0]);
    },
    'POST /test/answer-verification': async (b) => {
      const v = await one('select token_hash from public.credit_verifications where id = $1', [b.id]);
      if (!v) throw new ApiError(404, 'not_found', 'No such verification');
      return asCaller(pool, { role: 'anon', claims: { role: 'anon' } }, async (db) => (await db.query(
        'select public.answer_credit_verification($1, $2, $3, $4) as id',
        [v.token_hash, b.status, b.name ?? null, b.comment ?? null])).rows[0]);
    },
    // a browser write held open in its transaction until the test commits it, to race a procedure
    'POST /test/race-edit': async (b) => {
      const db = await pool.connect();
      const ticket = crypto.randomUUID();
      const { sql, values } = editInsert(b);
      try {
        await beginAs(db, { role: 'authenticated', claims: { sub: b.as, role: 'authenticated' } });
        await db.query(sql, values);
      } catch (err) {
        await db.query('rollback').catch(() => {});
        db.release();
        throw err;
      }
      const timer = setTimeout(() => finish(ticket, 'rollback'), 30_000);
      held.set(ticket, { db, timer });
      return { ticket };
    },
    'POST /test/race-edit/commit': async (b) => finish(b.ticket, 'commit'),
    'GET /test/waiting': async () => ({ waiting: Number((await one(
      "select count(*) as n from pg_stat_activity where wait_event_type = 'Lock'")).n) }),
    'POST /test/approve-version': async (b) => {
      const v = await one('update public.versions set approved_at = now() where id = $1 returning id, project_id', [b.versionId]);
      if (v && b.approverId) {
        await admin.query(`insert into public.approvals (version_id, approver_id, status) values ($1, $2, 'approved')
          on conflict (version_id, approver_id) do update set status = 'approved'`, [v.id, b.approverId]);
      }
      return v;
    },
    // another computer pushing the roll: doc_rev advances as for any write
    'POST /test/write-doc': async (b) => one('update public.projects set doc = $2 where id = $1 returning doc_rev',
      [b.projectId, JSON.stringify(b.doc ?? {})]),
    'POST /test/fail-next': async (b) => {
      flags.failNext.add(String(b.fn));
      return { ok: true };
    },
    // the site's next ask: 'crash' answers 500 with a plain-text body, 'mail' records the ask but loses its mail
    'POST /test/site-fails': async (b) => {
      if (!['crash', 'mail'].includes(b.mode)) throw new ApiError(400, 'bad_request', 'mode is crash or mail');
      flags.siteFails = b.mode;
      return { ok: true };
    },
    'POST /test/deny-google': async () => {
      flags.denyGoogle = true;
      return { ok: true };
    },
    'POST /test/seed-factor': async (b) => {
      const secret = base32(crypto.randomBytes(20));
      const f = await one(`insert into auth.mfa_factors (user_id, friendly_name, secret, status)
        values ($1, 'Authenticator', $2, 'verified') returning id`, [b.userId, secret]);
      return { id: f.id, secret };
    },
    'POST /test/purge': async (b) => {
      const gone = (await admin.query('select * from public.purge_due_deletions(coalesce($1::timestamptz, now()))',
        [b.now ?? null])).rows;
      await storage.forget(gone.map((g) => g.object_id));
      return { objects: gone.length };
    },
  };

  async function handle(req, res, path, params) {
    const route = routes[`${req.method} ${path}`];
    if (!route) throw new ApiError(404, 'not_found', 'Not found');
    const body = req.method === 'POST' ? await readJson(req) : {};
    return sendJson(res, 200, JSON.stringify(await route(body, params) ?? null));
  }

  const close = () => Promise.all([...held.keys()].map((t) => finish(t, 'rollback')));
  return { handle, close };
}
