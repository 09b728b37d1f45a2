// Shared set-up of the contract tests: the real client library (the web app's own copy) against the
// local backend the runner started, and the test hooks.
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const webRequire = createRequire(path.resolve(import.meta.dirname, '../../../web/package.json'));
const { createClient } = await import(pathToFileURL(webRequire.resolve('@supabase/supabase-js')).href);

export const env = {
  backendUrl: process.env.ORVANE_BACKEND_URL,
  siteBase: process.env.ORVANE_SITE_BASE,
  key: process.env.ORVANE_BACKEND_PUBLISHABLE_KEY,
  testSecret: process.env.ORVANE_TEST_SECRET,
};
if (!env.backendUrl || !env.key) throw new Error('run the contract tests through backend/local/run-tests.mjs');

// Node 20 has no WebSocket; the realtime channel is not used by these tests.
class NoSocket {
  constructor() {
    throw new Error('realtime is not served by the local backend');
  }
}

export const client = () => createClient(env.backendUrl, env.key, {
  realtime: { transport: NoSocket },
  auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, flowType: 'pkce' },
});

export async function hook(route, body) {
  const res = await fetch(`${env.backendUrl}/test/${route}`, {
    method: body === undefined ? 'GET' : 'POST',
    headers: { 'X-Test-Secret': env.testSecret, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const value = await res.json();
  if (!res.ok) throw new Error(`hook ${route}: ${res.status} ${JSON.stringify(value)}`);
  return value;
}

let n = 0;
export const address = (who) => `${who}.${process.pid}.${++n}.${Date.now()}@example.test`;
export const PASSWORD = 'a long test password 7';

/** A confirmed account signed in through the client library: { sb, id, email }. */
export async function signedIn(who = 'user') {
  const email = address(who);
  const { id } = await hook('users', { email, password: PASSWORD });
  const sb = client();
  const { error } = await sb.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw error;
  return { sb, id, email };
}

/** A production owned by `owner`, answering its id and doc_rev. */
export async function production(owner, name = 'Test roll', doc = { blocks: [] }) {
  const { data, error } = await owner.sb.from('projects').insert({ owner_id: owner.id, name, doc })
    .select('id, doc_rev').single();
  if (error) throw error;
  return data;
}

/** Polls `probe` until it answers truthy, at most `ms`. */
export async function until(probe, ms = 10_000) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await probe();
    if (got) return got;
    if (Date.now() > end) throw new Error('state not reached in time');
    await new Promise((r) => setTimeout(r, 25));
  }
}
