// Row rules, column rights and procedures of the backend's database, through the client library.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, test } from 'node:test';
import { env, hook, production, signedIn, until } from './helpers.mjs';

describe('productions and their compare-and-set', () => {
  test('owner writes with the right doc_rev; a stale doc_rev or a reviewer gets no row', async () => {
    const owner = await signedIn('owner');
    const reviewer = await signedIn('reviewer');
    const p = await production(owner);
    assert.equal(p.doc_rev, 1);
    await hook('members', { projectId: p.id, userId: reviewer.id, role: 'reviewer' });

    const push = (who, rev) => who.sb.from('projects').update({ doc: { blocks: [rev] } })
      .eq('id', p.id).eq('doc_rev', rev).select('doc_rev');
    const saved = await push(owner, 1);
    assert.deepEqual(saved, { ...saved, error: null, data: [{ doc_rev: 2 }] });

    // the reviewer reads the token, but the write is refused: no row, token unchanged
    const seen = await reviewer.sb.from('projects').select('doc_rev').eq('id', p.id).single();
    assert.equal(seen.data.doc_rev, 2);
    assert.deepEqual((await push(reviewer, 2)).data, []);

    // another computer writes: the owner's push with the old token is a conflict
    await hook('write-doc', { projectId: p.id, doc: { blocks: ['elsewhere'] } });
    assert.deepEqual((await push(owner, 2)).data, []);
    const now = await owner.sb.from('projects').select('doc_rev, doc').eq('id', p.id).single();
    assert.deepEqual(now.data, { doc_rev: 3, doc: { blocks: ['elsewhere'] } });
  });

  test('a large roll with quotes, escapes and braces in its texts comes back as it was pushed', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner);
    const tricky = ['"}', '\\', '{"name":"x"}', '\u0000'.slice(1), 'é ✓ 🎬', "O'Brien"];
    const doc = { blocks: Array.from({ length: 6000 }, (_, i) => ({ id: `b${i}`, heading: tricky[i % tricky.length],
      rows: [{ id: `r${i}`, name: `${tricky[(i + 1) % tricky.length]} ${i}` }] })), name: 'inside the doc' };
    const pushed = await owner.sb.from('projects').update({ doc }).eq('id', p.id).eq('doc_rev', 1).select('doc_rev');
    assert.deepEqual(pushed.data, [{ doc_rev: 2 }]);
    const back = await owner.sb.from('projects').select('doc, name').eq('id', p.id).single();
    assert.deepEqual(back.data, { doc, name: 'Test roll' });
  });

  test('clients may write only doc and name; the revision tokens are the backend\'s', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner);
    for (const change of [{ doc_rev: 40 }, { sheet_rev: 7 }, { owner_id: randomUUID() }, { season_id: null }]) {
      const { error } = await owner.sb.from('projects').update(change).eq('id', p.id);
      assert.equal(error?.code, '42501', JSON.stringify(change));
    }
    const renamed = await owner.sb.from('projects').update({ name: 'Renamed' }).eq('id', p.id).select('id');
    assert.deepEqual(renamed.data, [{ id: p.id }]);
    const row = await owner.sb.from('projects').select('doc_rev, sheet_rev, name').eq('id', p.id).single();
    assert.deepEqual(row.data, { doc_rev: 1, sheet_rev: 0, name: 'Renamed' });
  });

  test('an insert for someone else is refused', async () => {
    const a = await signedIn('a');
    const b = await signedIn('b');
    const { error } = await a.sb.from('projects').insert({ owner_id: b.id, name: 'x', doc: {} }).select('id');
    assert.equal(error?.code, '42501');
  });
});

describe('history and versions', () => {
  test('a revision mirrors once per id and is relabelled; a version number is taken once', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner);
    const rev = { project_id: p.id, rev_id: 'r1', label: 'First', roll: { blocks: [] },
      saved_at: '2026-01-02T03:04:05.000Z', saved_by: owner.id };
    for (const label of ['First', 'Ignored']) {
      const { error } = await owner.sb.from('revisions').upsert({ ...rev, label },
        { onConflict: 'project_id,rev_id', ignoreDuplicates: true });
      assert.equal(error, null);
    }
    await owner.sb.from('revisions').update({ label: 'Renamed' }).eq('project_id', p.id).eq('rev_id', 'r1');
    const rows = await owner.sb.from('revisions').select('rev_id, label, saved_at').eq('project_id', p.id)
      .order('saved_at', { ascending: true });
    assert.deepEqual(rows.data, [{ rev_id: 'r1', label: 'Renamed', saved_at: '2026-01-02T03:04:05+00:00' }]);

    const version = (n) => owner.sb.from('versions').insert({ id: randomUUID(), project_id: p.id, created_by: owner.id,
      n, doc_snapshot: {} }).select('n').single();
    assert.deepEqual((await version(1)).data, { n: 1 });
    assert.match((await version(1)).error?.message, /duplicate key/i);
    const newest = await owner.sb.from('versions').select('n').eq('project_id', p.id)
      .order('n', { ascending: false }).limit(1).maybeSingle();
    assert.deepEqual(newest.data, { n: 1 });
    const none = await owner.sb.from('versions').select('n').eq('project_id', randomUUID()).maybeSingle();
    assert.deepEqual([none.data, none.error], [null, null]);
  });
});

describe('what a user sees', () => {
  test('nobody sees another user\'s production, revision, legal acceptance or membership', async () => {
    const a = await signedIn('a');
    const b = await signedIn('b');
    const p = await production(a);
    const rev = await a.sb.from('revisions').insert({ project_id: p.id, rev_id: 'r1', label: 'Cut', roll: {},
      saved_at: new Date().toISOString(), saved_by: a.id });
    assert.equal(rev.error, null);
    assert.equal((await a.sb.rpc('accept_legal', { p_terms: '1.16', p_privacy: '1.25', p_surface: 'desktop-signin' })).error, null);

    for (const [table, filter] of [['projects', 'id'], ['revisions', 'project_id'], ['project_members', 'project_id']]) {
      const mine = await a.sb.from(table).select('*').eq(filter, p.id);
      const theirs = await b.sb.from(table).select('*').eq(filter, p.id);
      assert.equal(mine.data.length, 1, table);
      assert.deepEqual(theirs.data, [], table);
    }
    const legalA = await a.sb.from('legal_acceptances').select('terms_version, privacy_version');
    const legalB = await b.sb.from('legal_acceptances').select('terms_version, privacy_version');
    assert.deepEqual(legalA.data, [{ terms_version: '1.16', privacy_version: '1.25' }]);
    assert.deepEqual(legalB.data, []);
    // signed out, nothing at all
    const anon = await fetch(`${env.backendUrl}/rest/v1/projects?select=id`, { headers: { apikey: env.key } });
    assert.deepEqual(await anon.json(), []);
  });

  test('the home listing: nested select, newest first, with an exact count of open notes', async () => {
    const owner = await signedIn('owner');
    const season = await owner.sb.rpc('create_season', { p_series: null, p_series_name: 'The Show', p_number: 2 });
    assert.equal(season.error, null);
    const ep = await owner.sb.rpc('add_episode', { p_season: season.data, p_doc: { blocks: [] }, p_number: 5 });
    const plain = await production(owner, 'Plain');
    await owner.sb.from('versions').insert({ id: randomUUID(), project_id: plain.id, created_by: owner.id, n: 1,
      doc_snapshot: {}, doc_hash: 'a'.repeat(64), storage_path: `${plain.id}/v.mp4`, duration_seconds: 12, fps: 24 });
    const signedOff = await owner.sb.from('versions').select('id').eq('project_id', plain.id).single();
    await hook('approve-version', { versionId: signedOff.data.id, approverId: owner.id });
    const { data, error } = await owner.sb.from('projects').select('id, name, updated_at, owner_id, archived_at, ' +
      'deletion_scheduled_for, episode_number, season:seasons(id, number, deletion_scheduled_for, series(name)), ' +
      'versions(n, approved_at, approval_requested_at, duration_seconds, approvals(approver_id, status))')
      .order('updated_at', { ascending: false });
    assert.equal(error, null);
    assert.deepEqual(data.map((r) => r.id), [plain.id, ep.data]);
    assert.deepEqual(data[1].season, { id: season.data, number: 2, deletion_scheduled_for: null, series: { name: 'The Show' } });
    assert.equal(data[1].episode_number, 5);
    assert.deepEqual(data[0].season, null);
    assert.equal(data[0].versions.length, 1);
    assert.ok(data[0].versions[0].approved_at);
    assert.deepEqual(data[0].versions[0].approvals, [{ approver_id: owner.id, status: 'approved' }]);

    await owner.sb.from('comments').insert([{ project_id: plain.id, author_id: owner.id, body: 'one' },
      { project_id: plain.id, author_id: owner.id, body: 'two' }]);
    const notes = await owner.sb.from('comments').select('id', { count: 'exact', head: true })
      .eq('project_id', plain.id).is('parent_id', null).is('resolved_at', null).is('deleted_at', null);
    assert.equal(notes.count, 2);
    assert.equal(notes.data, null);
  });

  test('the newsletter answer is the user\'s own', async () => {
    const a = await signedIn('a');
    const b = await signedIn('b');
    assert.deepEqual((await a.sb.rpc('my_newsletter')).data, []);
    assert.equal((await a.sb.rpc('set_newsletter', { p_opt_in: true, p_surface: 'mac-signup' })).error, null);
    const mine = await a.sb.rpc('my_newsletter');
    assert.deepEqual(mine.data.map((r) => [r.opt_in, r.surface]), [[true, 'mac-signup']]);
    assert.deepEqual((await b.sb.rpc('my_newsletter')).data, []);
  });

  test('projects_gone answers existence only, also for productions the caller cannot see', async () => {
    const a = await signedIn('a');
    const b = await signedIn('b');
    const p = await production(a);
    const missing = randomUUID();
    const { data, error } = await b.sb.rpc('projects_gone', { p_ids: [p.id, missing] });
    assert.equal(error, null);
    assert.deepEqual(data, [missing]);
  });
});

describe('browser edits', () => {
  async function withEdits(count) {
    const owner = await signedIn('owner');
    const reviewer = await signedIn('reviewer');
    const p = await production(owner);
    await hook('members', { projectId: p.id, userId: reviewer.id, role: 'reviewer' });
    const ids = [];
    for (let i = 0; i < count; i++) {
      const edit = { block_id: 'b1', row_id: `r${i}`, field: 'name', old_value: 'Old', new_value: `New ${i}` };
      ids.push((await hook('stage-edit', { projectId: p.id, as: reviewer.id, edit })).id);
    }
    return { owner, reviewer, p, ids };
  }
  const expected = (ids, values) => Object.fromEntries(ids.map((id, i) =>
    [id, { new_value: values[i], op: 'set', after_row_id: null }]));

  test('settle: OV409 on a stale doc_rev, OV412 naming changed edits, else closed and sheet_rev raised', async () => {
    const { owner, p, ids } = await withEdits(3);
    const settle = (rev, exp) => owner.sb.rpc('settle_staged_edits', { p_project: p.id, p_doc_rev: rev,
      p_merged: ids.slice(0, 2), p_hold: [ids[2]], p_release: [], p_expected: exp });

    assert.equal((await settle(9, expected(ids, ['New 0', 'New 1']))).error?.code, 'OV409');
    const changed = await settle(1, expected(ids, ['New 0', 'Other']));
    assert.equal(changed.error?.code, 'OV412');
    assert.equal(changed.error?.details, ids[1]);

    const ok = await settle(1, expected(ids, ['New 0', 'New 1']));
    assert.equal(ok.error, null);
    const open = await owner.sb.from('staged_edits').select('id, held_at, held_value').eq('project_id', p.id)
      .is('applied_at', null).order('created_at').order('id');
    assert.deepEqual(open.data.map((e) => [e.id, e.held_value, e.held_at !== null]), [[ids[2], 'New 2', true]]);
    const row = await owner.sb.from('projects').select('sheet_rev').eq('id', p.id).single();
    assert.equal(row.data.sheet_rev, 1);
  });

  test('only editors settle; a reviewer gets 42501', async () => {
    const { reviewer, p, ids } = await withEdits(1);
    const { error } = await reviewer.sb.rpc('settle_staged_edits', { p_project: p.id, p_doc_rev: 1,
      p_merged: ids, p_hold: [], p_release: [], p_expected: expected(ids, ['New 0']) });
    assert.equal(error?.code, '42501');
  });

  test('unsettle reopens, keeps cells written again, and fails 23505 when the browser writes at that moment', async () => {
    const { owner, reviewer, p, ids } = await withEdits(3);
    await owner.sb.rpc('settle_staged_edits', { p_project: p.id, p_doc_rev: 1, p_merged: ids, p_hold: [],
      p_release: [], p_expected: expected(ids, ['New 0', 'New 1', 'New 2']) });
    // r1 is written again in the browser before the undo
    await hook('stage-edit', { projectId: p.id, as: reviewer.id,
      edit: { block_id: 'b1', row_id: 'r1', field: 'name', old_value: 'New 1', new_value: 'Newer' } });
    const undo = await owner.sb.rpc('unsettle_staged_edits', { p_project: p.id, p_ids: [ids[0], ids[1]] });
    assert.equal(undo.error, null);
    assert.deepEqual(undo.data.map((r) => r.id), [ids[1]]);

    // the browser's write of r2 is in flight while the undo runs
    const race = await hook('race-edit', { projectId: p.id, as: reviewer.id,
      edit: { block_id: 'b1', row_id: 'r2', field: 'name', old_value: 'New 2', new_value: 'Racing' } });
    const pending = owner.sb.rpc('unsettle_staged_edits', { p_project: p.id, p_ids: [ids[2]] }).then((r) => r);
    await until(async () => (await hook('waiting')).waiting > 0);
    await hook('race-edit/commit', race);
    assert.equal((await pending).error?.code, '23505');
  });

  test('a second open edit of one cell is refused with 23505', async () => {
    const { reviewer, p } = await withEdits(1);
    const { error } = await reviewer.sb.from('staged_edits').insert({ project_id: p.id, author_id: reviewer.id,
      block_id: 'b1', row_id: 'r0', field: 'name', old_value: 'Old', new_value: 'Again' });
    assert.equal(error?.code, '23505');
  });
});

describe('seasons and episodes', () => {
  test('only the show\'s owner adds episodes; a failure can be asked for', async () => {
    const owner = await signedIn('owner');
    const editor = await signedIn('editor');
    const season = (await owner.sb.rpc('create_season', { p_series: null, p_series_name: ' Show ', p_number: 1 })).data;
    const first = await owner.sb.rpc('add_episode', { p_season: season, p_doc: { blocks: [] }, p_number: 1 });
    assert.equal(first.error, null);
    await hook('members', { projectId: first.data, userId: editor.id, role: 'editor' });
    const copied = await owner.sb.rpc('add_episode', { p_season: season, p_from: first.data, p_doc: {}, p_number: 2 });
    const team = await editor.sb.from('project_members').select('role').eq('project_id', copied.data)
      .eq('user_id', editor.id);
    assert.deepEqual(team.data, [{ role: 'editor' }]);

    const refused = await editor.sb.rpc('add_episode', { p_season: season, p_doc: {}, p_number: 3 });
    assert.equal(refused.error?.code, '42501');
    assert.equal(refused.error?.message, 'Only the show\'s owner adds episodes.');
    const twice = await owner.sb.rpc('add_episode', { p_season: season, p_doc: {}, p_number: 2 });
    assert.equal(twice.error?.code, '23505');

    await hook('fail-next', { fn: 'add_episode' });
    assert.ok((await owner.sb.rpc('add_episode', { p_season: season, p_doc: {}, p_number: 4 })).error);
    assert.equal((await owner.sb.rpc('add_episode', { p_season: season, p_doc: {}, p_number: 4 })).error, null);
    const series = await owner.sb.from('series').select('name');
    assert.deepEqual(series.data, [{ name: 'Show' }]);
  });

  test('a production nobody else is on goes at once; its files go with the next purge', async () => {
    const owner = await signedIn('owner');
    const invited = await signedIn('invited');
    const p = await production(owner);
    // an invitation not yet accepted is nobody's work yet
    await hook('members', { projectId: p.id, userId: invited.id, role: 'editor', accepted: false });
    const put = await owner.sb.storage.from('pictures').upload(`${p.id}/a.png`, new Blob(['x']), { contentType: 'image/png' });
    assert.equal(put.error, null);
    const gone = await owner.sb.rpc('request_project_deletion', { p_project: p.id });
    assert.deepEqual({ data: gone.data, error: gone.error }, { data: null, error: null });
    assert.deepEqual((await owner.sb.rpc('projects_gone', { p_ids: [p.id] })).data, [p.id]);
    assert.ok((await hook('purge', {})).objects >= 1);
  });

  test('deletion waits, can be cancelled, and the purge removes what is due', async () => {
    const owner = await signedIn('owner');
    const editor = await signedIn('editor');
    const p = await production(owner);
    await hook('members', { projectId: p.id, userId: editor.id, role: 'editor' });
    const due = await owner.sb.rpc('request_project_deletion', { p_project: p.id });
    assert.ok(due.data);
    assert.equal((await owner.sb.rpc('cancel_project_deletion', { p_project: p.id })).error, null);
    await owner.sb.rpc('request_project_deletion', { p_project: p.id });
    await hook('purge', {});
    assert.deepEqual((await owner.sb.rpc('projects_gone', { p_ids: [p.id] })).data, []);
    await hook('purge', { now: new Date(Date.now() + 15 * 86400_000).toISOString() });
    assert.deepEqual((await owner.sb.rpc('projects_gone', { p_ids: [p.id] })).data, [p.id]);
  });
});

describe('requests that try to smuggle names or SQL', () => {
  test('each gets a clear 400 and changes nothing', async () => {
    const owner = await signedIn('owner');
    const p = await production(owner, 'Quote\'s "roll"');
    const headers = { apikey: env.key, Authorization: `Bearer ${(await owner.sb.auth.getSession()).data.session.access_token}` };
    const cases = [
      ['a column named doc;drop table', `projects?select=${encodeURIComponent('doc;drop table projects')}`, 'GET'],
      ['an order by an unknown column', 'projects?select=id&order=nonesuch.desc', 'GET'],
      ['an order with SQL in it', `projects?select=id&order=${encodeURIComponent('id;delete from projects')}`, 'GET'],
      ['a filter on an unknown column', `projects?${encodeURIComponent('id) or (1=1')}=eq.1`, 'GET'],
      ['a quoted filter value on an id', `projects?id=eq.${encodeURIComponent("1' or '1'='1")}`, 'PATCH'],
      ['an unknown operator', 'projects?id=foo.1', 'DELETE'],
      ['an embed of an unknown table', `projects?select=${encodeURIComponent('id,x:pg_authid(rolpassword)')}`, 'GET'],
    ];
    for (const [what, url, method] of cases) {
      const res = await fetch(`${env.backendUrl}/rest/v1/${url}`, { method, headers: { ...headers,
        'Content-Type': 'application/json' }, body: method === 'PATCH' ? JSON.stringify({ name: 'gone' }) : undefined });
      const body = await res.json();
      assert.ok(res.status === 400 || res.status === 404, `${what}: ${res.status}`);
      assert.equal(typeof body.message, 'string', what);
      assert.ok('code' in body && 'details' in body && 'hint' in body, what);
    }
    // a value with quotes is only ever a value
    const found = await owner.sb.from('projects').select('id, name').eq('name', 'Quote\'s "roll"');
    assert.deepEqual(found.data, [{ id: p.id, name: 'Quote\'s "roll"' }]);
    const listed = await owner.sb.from('projects').select('id').in('name', ['Quote\'s "roll"', 'x,y']);
    assert.deepEqual(listed.data, [{ id: p.id }]);
    const unknownFn = await owner.sb.rpc('purge_due_deletions', {});
    assert.equal(unknownFn.error?.code, 'PGRST202');
  });
});
