// The product site's endpoints and the verification round trip: an ask, the mailed link, an answer
// that comes back as a staged edit, and the daily limit.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { env, hook, production, signedIn } from './helpers.mjs';

const post = async (who, route, body) => {
  const token = who ? (await who.sb.auth.getSession()).data.session.access_token : null;
  const res = await fetch(`${env.siteBase}${route}`, { method: 'POST', body: JSON.stringify(body),
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) } });
  return { status: res.status, body: await res.json() };
};

const ask = (p, email, extra = {}) => ({ projectId: p.id, blockId: 'b1', rowId: 'r1', email, name: 'Jon Smith',
  role: 'Gaffer', replyBy: null, note: null, ...extra });

describe('credit verification', () => {
  test('an ask mails a link; a correction comes back as a staged edit marked with the verification', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner);
    const sent = await post(owner, '/api/send-verification', ask(p, 'jon@example.test', { replyBy: '2030-01-31' }));
    assert.equal(sent.status, 200);
    assert.ok(sent.body.url.startsWith(`${env.siteBase}/v/`));
    const [mail] = await hook('mailbox?to=jon@example.test');
    assert.equal(mail.url, sent.body.url);

    const listed = await owner.sb.rpc('credit_verifications_for', { p_project: p.id });
    assert.equal(listed.error, null);
    const [v] = listed.data;
    assert.deepEqual([v.status, v.asked_name, v.asked_role, v.reply_by, v.email],
      ['waiting', 'Jon Smith', 'Gaffer', '2030-01-31', 'jon@example.test']);
    assert.equal('token_hash' in v, false);

    await hook('answer-verification', { id: v.id, status: 'corrected', name: 'Jonn Smyth', comment: 'two n' });
    const edits = await owner.sb.from('staged_edits').select('block_id, row_id, field, old_value, new_value, ' +
      'from_verification').eq('project_id', p.id);
    assert.deepEqual(edits.data, [{ block_id: 'b1', row_id: 'r1', field: 'name', old_value: 'Jon Smith',
      new_value: 'Jonn Smyth', from_verification: v.id }]);
    const answered = (await owner.sb.rpc('credit_verifications_for', { p_project: p.id })).data[0];
    assert.deepEqual([answered.status, answered.answered_name, answered.comment], ['corrected', 'Jonn Smyth', 'two n']);
  });

  test('asks need an editor of the production and stop at 300 a day', async () => {
    const owner = await signedIn('owner');
    const stranger = await signedIn('stranger');
    const p = await production(owner);
    assert.equal((await post(null, '/api/send-verification', ask(p, 'a@example.test'))).status, 401);
    const refused = await post(stranger, '/api/send-verification', ask(p, 'a@example.test'));
    assert.equal(refused.status, 403);
    assert.ok(refused.body.error);
    assert.equal((await post(owner, '/api/send-verification', ask(p, 'not an address'))).status, 400);

    const statuses = [];
    for (let batch = 0; batch < 30; batch++) {
      const round = await Promise.all(Array.from({ length: 10 }, (_, i) =>
        post(owner, '/api/send-verification', ask(p, `p${batch * 10 + i}@example.test`, { rowId: `r${batch * 10 + i}` }))));
      statuses.push(...round.map((r) => r.status));
    }
    assert.deepEqual([...new Set(statuses)], [200]);
    const over = await post(owner, '/api/send-verification', ask(p, 'one.more@example.test'));
    assert.equal(over.status, 429);
    const all = [];
    for (let from = 0; ; from += 1000) {
      const page = await owner.sb.rpc('credit_verifications_for', { p_project: p.id }).range(from, from + 999);
      all.push(...page.data);
      if (page.data.length < 1000) break;
    }
    assert.equal(all.length, 300);
  });
});

describe('site endpoints', () => {
  test('notify needs a session and a known kind; contact takes reports from anyone', async () => {
    const owner = await signedIn('owner');
    assert.equal((await post(null, '/api/notify', { kind: 'version_published', versionId: 'x' })).status, 401);
    assert.equal((await post(owner, '/api/notify', { kind: 'anything' })).status, 400);
    assert.equal((await post(owner, '/api/notify', { kind: 'version_published', versionId: 'x' })).status, 200);
    assert.equal((await post(null, '/api/contact', { message: 'It broke.' })).status, 200);
    const support = await hook('mailbox?to=support');
    assert.ok(support.some((m) => m.text.includes('It broke.')));
  });

  test('the review page lists the versions a signed-in member may see', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner, '<Night & Day>');
    await owner.sb.from('versions').insert({ project_id: p.id, created_by: owner.id, n: 1, doc_snapshot: {} });
    const token = (await owner.sb.auth.getSession()).data.session.access_token;
    const mine = await (await fetch(`${env.siteBase}/p/${p.id}`, { headers: { Authorization: `Bearer ${token}` } })).text();
    assert.match(mine, /&#60;Night &#38; Day&#62;/);
    assert.match(mine, /Version 1/);
    const anon = await (await fetch(`${env.siteBase}/p/${p.id}`)).text();
    assert.doesNotMatch(anon, /Version 1/);
  });
});
