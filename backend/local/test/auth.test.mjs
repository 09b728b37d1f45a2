// Sign-in flows of the auth service through the client library: password and mailed codes, TOTP,
// PKCE with the Google stand-in, refresh rotation and the user endpoints.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { totp } from '../tokens.mjs';
import { PASSWORD, address, client, env, hook, signedIn } from './helpers.mjs';

const lastCode = async (email) => {
  const mails = await hook(`mailbox?to=${encodeURIComponent(email)}`);
  return mails.at(-1)?.code;
};

describe('password and mailed codes', () => {
  test('sign-up: too short or breached passwords are refused, an existing address makes no identity', async () => {
    const sb = client();
    const email = address('new');
    const cases = [['eleven char', 'length'], ['PasswordPassword', 'pwned']];
    for (const [password, reason] of cases) {
      const { error } = await sb.auth.signUp({ email, password });
      assert.equal(error?.code, 'weak_password', password);
      assert.deepEqual(error?.reasons, [reason], password);
    }
    const made = await sb.auth.signUp({ email, password: PASSWORD });
    assert.equal(made.error, null);
    assert.equal(made.data.user.identities.length, 1);
    assert.equal(made.data.session, null);
    const again = await sb.auth.signUp({ email, password: PASSWORD });
    assert.deepEqual(again.data.user.identities, []);
  });

  test('an unconfirmed account signs in only after its mailed code; wrong codes and passwords fail', async () => {
    const sb = client();
    const email = address('confirm');
    await sb.auth.signUp({ email, password: PASSWORD });
    assert.equal((await sb.auth.signInWithPassword({ email, password: PASSWORD })).error?.code, 'email_not_confirmed');
    assert.equal((await sb.auth.signInWithPassword({ email, password: 'not the password' })).error?.code,
      'invalid_credentials');
    const code = await lastCode(email);
    assert.match(code, /^\d{6}$/);
    const wrong = code === '000000' ? '111111' : '000000';
    assert.equal((await sb.auth.verifyOtp({ email, token: wrong, type: 'email' })).error?.code, 'otp_expired');
    const ok = await sb.auth.verifyOtp({ email, token: ` ${code} `.trim(), type: 'email' });
    assert.equal(ok.error, null);
    assert.equal(ok.data.user.email, email);
    assert.equal((await sb.auth.verifyOtp({ email, token: code, type: 'email' })).error?.code, 'otp_expired');
    assert.equal((await client().auth.signInWithPassword({ email, password: PASSWORD })).error, null);
  });

  test('a mailed code signs in a new address and makes its profile', async () => {
    const sb = client();
    const email = address('code');
    assert.equal((await sb.auth.signInWithOtp({ email })).error, null);
    const { data, error } = await sb.auth.verifyOtp({ email, token: await lastCode(email), type: 'email' });
    assert.equal(error, null);
    const profile = await sb.from('profiles').select('email, avatar_color').eq('id', data.user.id).single();
    assert.deepEqual(profile.data, { email, avatar_color: 0 });
    const created = Date.parse(data.user.created_at);
    assert.ok(Date.now() - created < 900_000);
  });

  test('codes are refused after five wrong tries', async () => {
    const sb = client();
    const email = address('tries');
    await sb.auth.signInWithOtp({ email });
    const code = await lastCode(email);
    const wrong = code === '000000' ? '111111' : '000000';
    for (let i = 0; i < 5; i++) await sb.auth.verifyOtp({ email, token: wrong, type: 'email' });
    assert.equal((await sb.auth.verifyOtp({ email, token: code, type: 'email' })).error?.code, 'otp_expired');
  });
});

describe('second factor', () => {
  test('a verified TOTP factor raises the session to aal2', async () => {
    const user = await signedIn('mfa');
    const { secret, id } = await hook('seed-factor', { userId: user.id });
    await user.sb.auth.signOut();
    const sb = client();
    await sb.auth.signInWithPassword({ email: user.email, password: PASSWORD });
    const before = await sb.auth.mfa.getAuthenticatorAssuranceLevel();
    assert.deepEqual([before.data.currentLevel, before.data.nextLevel], ['aal1', 'aal2']);
    const factors = await sb.auth.mfa.listFactors();
    assert.deepEqual(factors.data.totp.map((f) => [f.id, f.status]), [[id, 'verified']]);

    const bad = await sb.auth.mfa.challengeAndVerify({ factorId: id, code: totp(secret, Date.now() + 300_000) });
    assert.equal(bad.error?.code, 'mfa_verification_failed');
    const ok = await sb.auth.mfa.challengeAndVerify({ factorId: id, code: totp(secret) });
    assert.equal(ok.error, null);
    const after = await sb.auth.mfa.getAuthenticatorAssuranceLevel();
    assert.equal(after.data.currentLevel, 'aal2');
  });

  test('enrolling makes a factor that verifies with its own secret', async () => {
    const user = await signedIn('enrol');
    const enrolled = await user.sb.auth.mfa.enroll({ factorType: 'totp' });
    assert.equal(enrolled.error, null);
    const ok = await user.sb.auth.mfa.challengeAndVerify({ factorId: enrolled.data.id,
      code: totp(enrolled.data.totp.secret) });
    assert.equal(ok.error, null);
  });
});

describe('Google stand-in with PKCE', () => {
  const authorizeAt = async (sb, redirectTo, email) => {
    const { data, error } = await sb.auth.signInWithOAuth({ provider: 'google',
      options: { redirectTo, skipBrowserRedirect: true, queryParams: email ? { login_hint: email } : {} } });
    assert.equal(error, null);
    return fetch(data.url, { redirect: 'manual' });
  };

  test('consents at once, keeps the state, and the code is exchanged once for a session', async () => {
    const sb = client();
    const email = address('google');
    const res = await authorizeAt(sb, 'http://localhost:8776?state=abc', email);
    assert.equal(res.status, 302);
    const back = new URL(res.headers.get('location'));
    assert.equal(back.origin, 'http://localhost:8776');
    assert.equal(back.searchParams.get('state'), 'abc');
    const code = back.searchParams.get('code');
    const { data, error } = await sb.auth.exchangeCodeForSession(code);
    assert.equal(error, null);
    assert.equal(data.user.email, email);
    assert.deepEqual(data.user.app_metadata.providers, ['google']);
    // the code and the verifier are single-use
    assert.ok((await sb.auth.exchangeCodeForSession(code)).error);
    // a verifier that does not belong to the code is refused
    const other = client();
    await authorizeAt(other, 'http://localhost:8777', email);
    const stolen = await (await authorizeAt(sb, 'http://localhost:8775', email)).headers.get('location');
    assert.ok((await other.auth.exchangeCodeForSession(new URL(stolen).searchParams.get('code'))).error);
  });

  test('answers access_denied when asked, and redirects only to the loopback addresses', async () => {
    await hook('deny-google', {});
    const denied = await authorizeAt(client(), 'http://localhost:8775', null);
    const back = new URL(denied.headers.get('location'));
    assert.equal(back.searchParams.get('error'), 'access_denied');
    assert.equal(back.searchParams.get('code'), null);
    for (const target of ['http://localhost:9999', 'https://localhost:8775', 'http://evil.example:8775',
      'http://user@localhost:8775']) {
      const res = await authorizeAt(client(), target, null);
      assert.equal(res.status, 400, target);
    }
  });
});

describe('sessions', () => {
  test('refresh tokens rotate: the old one is refused and ends the session', async () => {
    const user = await signedIn('refresh');
    const first = (await user.sb.auth.getSession()).data.session;
    const next = await user.sb.auth.refreshSession();
    assert.equal(next.error, null);
    assert.notEqual(next.data.session.refresh_token, first.refresh_token);
    const replay = await client().auth.refreshSession({ refresh_token: first.refresh_token });
    assert.equal(replay.error?.code, 'refresh_token_already_used');
    // the reuse ended the whole session, so its newer token is no good either
    const after = await client().auth.refreshSession({ refresh_token: next.data.session.refresh_token });
    assert.ok(after.error);
  });

  test('the access token carries the claims the client reads; sign-out ends the session', async () => {
    const user = await signedIn('claims');
    const { session } = (await user.sb.auth.getSession()).data;
    const claims = JSON.parse(Buffer.from(session.access_token.split('.')[1], 'base64url').toString());
    assert.equal(claims.sub, user.id);
    assert.equal(claims.role, 'authenticated');
    assert.equal(claims.aal, 'aal1');
    assert.equal(claims.exp - claims.iat, 3600);
    assert.equal((await user.sb.auth.getUser()).data.user.id, user.id);
    await user.sb.auth.signOut();
    const res = await fetch(`${env.backendUrl}/auth/v1/user`, { headers: { apikey: env.key,
      Authorization: `Bearer ${session.access_token}` } });
    assert.equal(res.status, 403);
    assert.equal(res.headers.get('x-supabase-api-version'), '2024-01-01');
  });

  test('the app\'s origin may call across origins and read the range and version headers', async () => {
    const res = await fetch(`${env.backendUrl}/rest/v1/projects?select=id`, { method: 'OPTIONS', headers: {
      Origin: 'app://localhost', 'Access-Control-Request-Method': 'PATCH',
      'Access-Control-Request-Headers': 'apikey, authorization, prefer, x-client-info' } });
    assert.equal(res.headers.get('access-control-allow-origin'), 'app://localhost');
    assert.match(res.headers.get('access-control-allow-headers'), /apikey.*prefer|prefer.*apikey/);
    assert.match(res.headers.get('access-control-expose-headers'), /Content-Range.*X-Supabase-Api-Version/);
    const other = await fetch(`${env.backendUrl}/rest/v1/projects?select=id`, { method: 'OPTIONS',
      headers: { Origin: 'https://elsewhere.example' } });
    assert.equal(other.headers.get('access-control-allow-origin'), null);
  });

  test('requests without the publishable key or with a forged token are refused', async () => {
    const noKey = await fetch(`${env.backendUrl}/rest/v1/projects?select=id`);
    assert.equal(noKey.status, 401);
    const forged = `${Buffer.from('{"alg":"none"}').toString('base64url')}.${Buffer.from(JSON.stringify(
      { sub: '00000000-0000-0000-0000-000000000000', role: 'service_role', exp: 9e9 })).toString('base64url')}.`;
    const res = await fetch(`${env.backendUrl}/rest/v1/projects?select=id`, { headers: { apikey: env.key,
      Authorization: `Bearer ${forged}` } });
    assert.equal(res.status, 401);
    const hooks = await fetch(`${env.backendUrl}/test/mailbox`);
    assert.equal(hooks.status, 404);
  });
});
