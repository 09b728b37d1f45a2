// The auth service under /auth/v1: password and mailed-code sign-in, sign-up with a breached
// password list, TOTP second factors, PKCE with a Google stand-in, rotating refresh tokens.
import { ApiError, bearer, readFields, readJson, sendJson } from './http.mjs';
import {
  base32, checkPassword, hashPassword, randomCode, randomToken, sha256, signJwt, totpMatches, verifyJwt,
} from './tokens.mjs';
import crypto from 'node:crypto';

const ACCESS_SECONDS = 3600;
const MIN_PASSWORD = 12;
const CODE_TRIES = 5;
// Known-breached passwords for tests; the hosted service asks a breach database instead.
const BREACHED = new Set(['password1234', 'passwordpassword', 'qwertyuiop123', '123456789012', 'iloveyou1234',
  'correcthorsebatterystaple']);
const LOOPBACK_PORTS = new Set(['8775', '8776', '8777']);

const fail = (status, code, message) => new ApiError(status, code, message);
const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function userJson(u, identities, factors) {
  const providers = [...new Set(identities.map((i) => i.provider))];
  return {
    id: u.id, aud: 'authenticated', role: 'authenticated', email: u.email, phone: '',
    email_confirmed_at: u.email_confirmed_at, confirmed_at: u.email_confirmed_at,
    last_sign_in_at: u.last_sign_in_at,
    app_metadata: { provider: providers[0] ?? 'email', providers: providers.length ? providers : ['email'] },
    user_metadata: u.raw_user_meta_data ?? {},
    identities: identities.map((i) => ({
      identity_id: i.id, id: i.provider_id, user_id: u.id, identity_data: i.identity_data, provider: i.provider,
      email: u.email, created_at: i.created_at, updated_at: i.created_at, last_sign_in_at: i.last_sign_in_at,
    })),
    factors: factors.map((f) => ({
      id: f.id, friendly_name: f.friendly_name, factor_type: f.factor_type, status: f.status,
      created_at: f.created_at, updated_at: f.updated_at,
    })),
    created_at: u.created_at, updated_at: u.updated_at, is_anonymous: false,
  };
}

export function makeAuth({ admin, jwtSecret, backendUrl, mail, flags }) {
  const q = (sql, values) => admin.query(sql, values).then((r) => r.rows);

  async function loadUser(id) {
    const [u] = await q('select * from auth.users where id = $1', [id]);
    if (!u) return null;
    const identities = await q('select * from auth.identities where user_id = $1 order by created_at', [id]);
    const factors = await q('select * from auth.mfa_factors where user_id = $1 order by created_at', [id]);
    return userJson(u, identities, factors);
  }

  const byEmail = async (email) => (await q('select * from auth.users where lower(email) = lower($1)', [email]))[0];

  async function createUser(email, { password = null, confirmed = false, provider = 'email', meta = {} } = {}) {
    const [u] = await q(`insert into auth.users (email, encrypted_password, email_confirmed_at, raw_user_meta_data)
      values ($1, $2, case when $3 then now() end, $4) returning *`,
    [email, password ? await hashPassword(password) : null, confirmed, meta]);
    await q(`insert into auth.identities (user_id, provider, provider_id, identity_data) values ($1, $2, $3, $4)`,
      [u.id, provider, provider === 'email' ? u.id : `${provider}-${sha256(email).slice(0, 20)}`,
        { sub: u.id, email, email_verified: confirmed }]);
    return u;
  }

  async function accessToken(session, userJsonValue) {
    const now = Math.floor(Date.now() / 1000);
    return signJwt({
      aud: 'authenticated', iss: `${backendUrl}/auth/v1`, sub: userJsonValue.id, iat: now, exp: now + ACCESS_SECONDS,
      email: userJsonValue.email, phone: '', role: 'authenticated', aal: session.aal, amr: session.amr,
      session_id: session.id, is_anonymous: false, app_metadata: userJsonValue.app_metadata,
      user_metadata: userJsonValue.user_metadata,
    }, jwtSecret);
  }

  async function issue(session) {
    const refresh = randomToken(24);
    await q('insert into auth.refresh_tokens (token_hash, session_id, user_id) values ($1, $2, $3)',
      [sha256(refresh), session.id, session.user_id]);
    const user = await loadUser(session.user_id);
    const access = await accessToken(session, user);
    return {
      access_token: access, token_type: 'bearer', expires_in: ACCESS_SECONDS,
      expires_at: Math.floor(Date.now() / 1000) + ACCESS_SECONDS, refresh_token: refresh, user,
    };
  }

  async function newSession(userId, method) {
    await q('update auth.users set last_sign_in_at = now() where id = $1', [userId]);
    const amr = [{ method, timestamp: Math.floor(Date.now() / 1000) }];
    const [s] = await q('insert into auth.sessions (user_id, amr) values ($1, $2) returning *',
      [userId, JSON.stringify(amr)]);
    return issue(s);
  }

  async function mailCode(user, subject) {
    const code = randomCode();
    await q('update auth.one_time_codes set used_at = now() where user_id = $1 and used_at is null', [user.id]);
    await q('insert into auth.one_time_codes (user_id, code_hash) values ($1, $2)',
      [user.id, sha256(`${user.id}:${code}`)]);
    mail({ to: user.email, subject, text: `Your code is ${code}. It works for one hour.`, code });
  }

  /** The session of a valid access token whose session is still open; else an API error. */
  async function caller(req) {
    const claims = verifyJwt(bearer(req) ?? '', jwtSecret);
    if (!claims?.sub) throw fail(401, 'no_authorization', 'This endpoint requires a valid Bearer token');
    const [u] = await q('select id from auth.users where id = $1', [claims.sub]);
    if (!u) throw fail(404, 'user_not_found', 'User from sub claim in JWT does not exist');
    const [s] = await q('select * from auth.sessions where id = $1', [claims.session_id]);
    if (!s || s.ended_at) throw fail(403, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    return { claims, session: s };
  }

  async function signup(body) {
    const email = String(body.email ?? '').trim();
    const password = String(body.password ?? '');
    if (!EMAIL.test(email)) throw fail(400, 'validation_failed', 'Unable to validate email address: invalid format');
    if (password.length < MIN_PASSWORD) {
      throw Object.assign(fail(422, 'weak_password', `Password should be at least ${MIN_PASSWORD} characters.`),
        { extra: { weak_password: { reasons: ['length'] } } });
    }
    if (BREACHED.has(password.toLowerCase())) {
      throw Object.assign(fail(422, 'weak_password',
        'Password is known to be weak and easy to guess, please choose a different one.'),
      { extra: { weak_password: { reasons: ['pwned'] } } });
    }
    const existing = await byEmail(email);
    if (existing) {
      // an existing address answers like a new one, without identities, so addresses cannot be probed
      return { id: crypto.randomUUID(), aud: 'authenticated', role: 'authenticated', email, phone: '',
        app_metadata: { provider: 'email', providers: ['email'] }, user_metadata: {}, identities: [],
        created_at: new Date().toISOString(), updated_at: new Date().toISOString(), is_anonymous: false };
    }
    const u = await createUser(email, { password, meta: body.data ?? {} });
    await mailCode(u, 'Confirm your account');
    return loadUser(u.id);
  }

  async function passwordGrant(body) {
    const u = await byEmail(String(body.email ?? '').trim());
    const ok = u && await checkPassword(String(body.password ?? ''), u.encrypted_password);
    if (!ok) throw fail(400, 'invalid_credentials', 'Invalid login credentials');
    if (!u.email_confirmed_at) throw fail(400, 'email_not_confirmed', 'Email not confirmed');
    return newSession(u.id, 'password');
  }

  async function otp(body) {
    const email = String(body.email ?? '').trim();
    if (!EMAIL.test(email)) throw fail(400, 'validation_failed', 'Unable to validate email address: invalid format');
    let u = await byEmail(email);
    if (!u) {
      if (body.create_user === false) throw fail(422, 'otp_disabled', 'Signups not allowed for otp');
      u = await createUser(email, { meta: body.data ?? {} });
    }
    await mailCode(u, 'Your sign-in code');
    return {};
  }

  async function verify(body) {
    if (!['email', 'signup', 'magiclink'].includes(body.type)) throw fail(400, 'validation_failed', 'Unsupported type');
    const u = await byEmail(String(body.email ?? '').trim());
    const token = String(body.token ?? '').trim();
    const expired = fail(403, 'otp_expired', 'Token has expired or is invalid');
    if (!u) throw expired;
    const [c] = await q(`select * from auth.one_time_codes where user_id = $1 and used_at is null and expires_at > now()
      order by created_at desc limit 1`, [u.id]);
    if (!c) throw expired;
    if (c.code_hash !== sha256(`${u.id}:${token}`)) {
      await q(`update auth.one_time_codes set attempts = attempts + 1,
        used_at = case when attempts + 1 >= $2 then now() end where id = $1`, [c.id, CODE_TRIES]);
      throw expired;
    }
    await q('update auth.one_time_codes set used_at = now() where id = $1', [c.id]);
    await q('update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1', [u.id]);
    return newSession(u.id, 'otp');
  }

  async function refreshGrant(body) {
    const hash = sha256(String(body.refresh_token ?? ''));
    const client = await admin.connect();
    try {
      await client.query('begin');
      const [t] = (await client.query('select * from auth.refresh_tokens where token_hash = $1 for update',
        [hash])).rows;
      if (!t) throw fail(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
      const [s] = (await client.query('select * from auth.sessions where id = $1', [t.session_id])).rows;
      if (t.revoked || !s || s.ended_at) {
        // a used token shown again ends its session: it may have been stolen
        await client.query('update auth.sessions set ended_at = coalesce(ended_at, now()) where id = $1',
          [t.session_id]);
        await client.query('commit');
        throw fail(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
      }
      await client.query('update auth.refresh_tokens set revoked = true where id = $1', [t.id]);
      await client.query('commit');
      return issue(s);
    } catch (err) {
      await client.query('rollback').catch(() => {});
      throw err;
    } finally {
      client.release();
    }
  }

  async function pkceGrant(body) {
    const [f] = await q(`update auth.flow_state set used_at = now() where auth_code_hash = $1 and used_at is null
      and created_at > now() - interval '5 minutes' returning *`, [sha256(String(body.auth_code ?? ''))]);
    if (!f) throw fail(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
    const verifier = String(body.code_verifier ?? '');
    const shown = f.code_challenge_method === 's256'
      ? crypto.createHash('sha256').update(verifier).digest('base64url') : verifier;
    if (shown !== f.code_challenge) {
      throw fail(400, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
    }
    return newSession(f.user_id, 'oauth');
  }

  /** The Google stand-in: consents at once (or refuses when a test asked) and redirects with a code. */
  async function authorize(params) {
    if (params.get('provider') !== 'google') {
      throw fail(400, 'validation_failed', 'Unsupported provider: provider is not enabled');
    }
    let target;
    try {
      target = new URL(params.get('redirect_to') ?? '');
    } catch {
      throw fail(400, 'validation_failed', 'redirect_to is missing or not an address');
    }
    if (target.protocol !== 'http:' || !['localhost', '127.0.0.1'].includes(target.hostname)
      || !LOOPBACK_PORTS.has(target.port) || target.username || target.password) {
      throw fail(400, 'validation_failed', 'redirect_to is not an allowed address');
    }
    if (params.get('state') && !target.searchParams.has('state')) target.searchParams.set('state', params.get('state'));
    if (flags.denyGoogle) {
      flags.denyGoogle = false;
      target.searchParams.set('error', 'access_denied');
      target.searchParams.set('error_description', 'The user denied access.');
      return target.toString();
    }
    const challenge = params.get('code_challenge');
    const method = String(params.get('code_challenge_method') ?? '').toLowerCase();
    if (!challenge || !['s256', 'plain'].includes(method)) throw fail(400, 'validation_failed', 'PKCE is required');
    const email = EMAIL.test(params.get('login_hint') ?? '') ? params.get('login_hint') : 'google.user@example.test';
    const u = (await byEmail(email)) ?? await createUser(email, { confirmed: true, provider: 'google' });
    await q('update auth.users set email_confirmed_at = coalesce(email_confirmed_at, now()) where id = $1', [u.id]);
    const hasGoogle = await q("select 1 from auth.identities where user_id = $1 and provider = 'google'", [u.id]);
    if (!hasGoogle.length) {
      await q(`insert into auth.identities (user_id, provider, provider_id, identity_data) values ($1, 'google', $2, $3)`,
        [u.id, `google-${sha256(email).slice(0, 20)}`, { sub: u.id, email, email_verified: true }]);
    }
    const code = crypto.randomUUID();
    await q(`insert into auth.flow_state (auth_code_hash, code_challenge, code_challenge_method, provider, user_id)
      values ($1, $2, $3, 'google', $4)`, [sha256(code), challenge, method, u.id]);
    target.searchParams.set('code', code);
    return target.toString();
  }

  async function enroll(req) {
    const { claims } = await caller(req);
    const body = await readJson(req);
    if (body.factor_type !== 'totp') throw fail(422, 'mfa_factor_type_unsupported', 'Only TOTP factors are served here');
    const secret = base32(crypto.randomBytes(20));
    const [f] = await q(`insert into auth.mfa_factors (user_id, friendly_name, secret) values ($1, $2, $3) returning *`,
      [claims.sub, body.friendly_name ?? null, secret]);
    const uri = `otpauth://totp/${encodeURIComponent(body.issuer ?? 'Orvane')}:${encodeURIComponent(claims.email)}` +
      `?secret=${secret}&issuer=${encodeURIComponent(body.issuer ?? 'Orvane')}`;
    return { id: f.id, type: 'totp', friendly_name: f.friendly_name,
      totp: { qr_code: 'data:image/svg+xml;utf-8,<svg xmlns="http://www.w3.org/2000/svg"/>', secret, uri } };
  }

  async function ownFactor(req, id) {
    const who = await caller(req);
    const [f] = await q('select * from auth.mfa_factors where id = $1 and user_id = $2', [id, who.claims.sub]);
    if (!f) throw fail(404, 'mfa_factor_not_found', 'Factor not found');
    return { ...who, factor: f };
  }

  async function challenge(req, id) {
    const { factor } = await ownFactor(req, id);
    const [c] = await q('insert into auth.mfa_challenges (factor_id) values ($1) returning *', [factor.id]);
    return { id: c.id, type: 'totp', expires_at: Math.floor(Date.now() / 1000) + 300 };
  }

  async function verifyFactor(req, id) {
    const { factor, session } = await ownFactor(req, id);
    const body = await readJson(req);
    const [c] = await q(`update auth.mfa_challenges set verified_at = now() where id = $1 and factor_id = $2
      and verified_at is null and created_at > now() - interval '5 minutes' returning *`, [body.challenge_id, factor.id]);
    if (!c) throw fail(422, 'mfa_challenge_expired', 'MFA challenge has expired or was used, verify against another challenge');
    if (!totpMatches(factor.secret, body.code ?? '')) throw fail(422, 'mfa_verification_failed', 'Invalid TOTP code entered');
    await q("update auth.mfa_factors set status = 'verified', updated_at = now() where id = $1", [factor.id]);
    const amr = [{ method: 'totp', timestamp: Math.floor(Date.now() / 1000) }, ...session.amr];
    const [s] = await q("update auth.sessions set aal = 'aal2', amr = $2 where id = $1 returning *",
      [session.id, JSON.stringify(amr)]);
    await q('update auth.refresh_tokens set revoked = true where session_id = $1', [session.id]);
    return issue(s);
  }

  async function updateUser(req) {
    const { claims } = await caller(req);
    const body = await readJson(req);
    if (body.password !== undefined) {
      const pw = String(body.password);
      if (pw.length < MIN_PASSWORD || BREACHED.has(pw.toLowerCase())) throw fail(422, 'weak_password', 'Choose a stronger password.');
      await q('update auth.users set encrypted_password = $2, updated_at = now() where id = $1', [claims.sub, await hashPassword(pw)]);
    }
    if (body.data && typeof body.data === 'object') {
      await q('update auth.users set raw_user_meta_data = raw_user_meta_data || $2, updated_at = now() where id = $1',
        [claims.sub, body.data]);
    }
    return loadUser(claims.sub);
  }

  async function logout(req, scope) {
    const { claims, session } = await caller(req);
    if (scope === 'global') await q('update auth.sessions set ended_at = now() where user_id = $1 and ended_at is null', [claims.sub]);
    else if (scope === 'others') await q('update auth.sessions set ended_at = now() where user_id = $1 and id <> $2', [claims.sub, session.id]);
    else await q('update auth.sessions set ended_at = now() where id = $1', [session.id]);
  }

  async function handle(req, res, path, params) {
    const send = (value) => sendJson(res, 200, value);
    const m = /^\/factors\/([0-9a-f-]{36})(\/challenge|\/verify)?$/.exec(path);
    if (req.method === 'POST' && path === '/signup') return send(await signup(await readJson(req)));
    if (req.method === 'POST' && path === '/token') {
      const grant = params.get('grant_type');
      const body = await readFields(req);
      if (grant === 'password') return send(await passwordGrant(body));
      if (grant === 'refresh_token') return send(await refreshGrant(body));
      if (grant === 'pkce') return send(await pkceGrant(body));
      throw fail(400, 'validation_failed', 'unsupported_grant_type');
    }
    if (req.method === 'POST' && path === '/otp') return send(await otp(await readJson(req)));
    if (req.method === 'POST' && path === '/verify') return send(await verify(await readJson(req)));
    if (req.method === 'GET' && path === '/authorize') {
      res.writeHead(302, { Location: await authorize(params) });
      return res.end();
    }
    if (req.method === 'GET' && path === '/user') return send(await loadUser((await caller(req)).claims.sub));
    if (req.method === 'PUT' && path === '/user') return send(await updateUser(req));
    if (req.method === 'POST' && path === '/logout') {
      await logout(req, params.get('scope') ?? 'global');
      res.writeHead(204);
      return res.end();
    }
    if (req.method === 'POST' && path === '/factors') return send(await enroll(req));
    if (m && req.method === 'POST' && m[2] === '/challenge') return send(await challenge(req, m[1]));
    if (m && req.method === 'POST' && m[2] === '/verify') return send(await verifyFactor(req, m[1]));
    if (m && req.method === 'DELETE' && !m[2]) {
      const { factor } = await ownFactor(req, m[1]);
      await q('delete from auth.mfa_factors where id = $1', [factor.id]);
      return send({ id: factor.id });
    }
    if (req.method === 'GET' && path === '/settings') {
      return send({ external: { email: true, google: true }, mailer_autoconfirm: false, disable_signup: false });
    }
    throw fail(404, 'not_found', 'Not found');
  }

  return { handle, createUser, loadUser, byEmail };
}
