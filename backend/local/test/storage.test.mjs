// Storage through the client library and the native upload's plain POST: who may write and read
// which bucket, duplicates, listing in pages, signed and public addresses.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { describe, test } from 'node:test';
import { env, hook, production, signedIn, until } from './helpers.mjs';

const png = (n) => new Blob([Uint8Array.from([137, 80, 78, 71, n])], { type: 'image/png' });

async function team() {
  const owner = await signedIn('owner');
  const reviewer = await signedIn('reviewer');
  const stranger = await signedIn('stranger');
  const p = await production(owner);
  await hook('members', { projectId: p.id, userId: reviewer.id, role: 'reviewer' });
  return { owner, reviewer, stranger, p };
}

describe('pictures, proxies and source clips', () => {
  test('editors write, members read, strangers get nothing; no overwrite without upsert', async () => {
    const { owner, reviewer, stranger, p } = await team();
    const path = `${p.id}/abc123.png`;
    const first = await owner.sb.storage.from('pictures').upload(path, png(1), { contentType: 'image/png' });
    assert.equal(first.error, null);
    const dup = await owner.sb.storage.from('pictures').upload(path, png(2));
    assert.equal(dup.error?.statusCode, '409');
    assert.match(dup.error.message, /already exists/);
    assert.equal((await owner.sb.storage.from('pictures').upload(path, png(3), { upsert: true })).error, null);

    const got = await reviewer.sb.storage.from('pictures').download(path);
    assert.equal(got.error, null);
    assert.deepEqual([...new Uint8Array(await got.data.arrayBuffer())], [137, 80, 78, 71, 3]);
    assert.ok((await stranger.sb.storage.from('pictures').download(path)).error);
    assert.deepEqual((await stranger.sb.storage.from('pictures').list(p.id)).data, []);
    assert.ok((await reviewer.sb.storage.from('pictures').upload(`${p.id}/other.png`, png(4))).error);
    assert.ok((await owner.sb.storage.from('pictures').upload(`${randomUUID()}/x.png`, png(5))).error);
    // outside any production folder nothing may be written, also not by climbing out of one
    assert.ok((await owner.sb.storage.from('pictures').upload(`${p.id}/../x.png`, png(6))).error);
  });

  test('source clips are written once, even with upsert', async () => {
    const { owner, p } = await team();
    const path = `${p.id}/${randomUUID()}.webp`;
    assert.equal((await owner.sb.storage.from('source-clips').upload(path, png(1))).error, null);
    assert.ok((await owner.sb.storage.from('source-clips').upload(path, png(2), { upsert: true })).error);
  });

  test('the native upload: a raw POST with the bearer token and the type by extension', async () => {
    const { owner, p } = await team();
    const token = (await owner.sb.auth.getSession()).data.session.access_token;
    const res = await fetch(`${env.backendUrl}/storage/v1/object/proxies/${p.id}/${randomUUID()}.mp4`, {
      method: 'POST', body: Buffer.from('not really a movie'),
      headers: { apikey: env.key, Authorization: `Bearer ${token}`, 'Content-Type': 'video/mp4' },
    });
    assert.equal(res.status, 200);
    const listed = await owner.sb.storage.from('proxies').list(p.id);
    assert.equal(listed.data[0].metadata.mimetype, 'video/mp4');
  });

  test('a folder lists in pages of the asked size until a short page', async () => {
    const { owner, p } = await team();
    for (let i = 0; i < 5; i++) await owner.sb.storage.from('pictures').upload(`${p.id}/p${i}.png`, png(i));
    await owner.sb.storage.from('pictures').upload(`${p.id}/deeper/q.png`, png(9));
    const pages = [];
    for (let offset = 0; ; offset += 2) {
      const { data, error } = await owner.sb.storage.from('pictures').list(p.id, { limit: 2, offset });
      assert.equal(error, null);
      pages.push(data.map((o) => o.name));
      if (data.length < 2) break;
    }
    assert.deepEqual(pages, [['deeper', 'p0.png'], ['p1.png', 'p2.png'], ['p3.png', 'p4.png'], []]);
  });
});

describe('addresses', () => {
  test('signed addresses open without a session and stop working when they expire', async () => {
    const { owner, p } = await team();
    const path = `${p.id}/${randomUUID()}.png`;
    await owner.sb.storage.from('source-clips').upload(path, png(7));
    const many = await owner.sb.storage.from('source-clips').createSignedUrls([path, `${p.id}/missing.png`], 3600);
    assert.equal(many.error, null);
    assert.equal(many.data[1].signedUrl, null);
    assert.equal((await fetch(many.data[0].signedUrl)).status, 200);
    const tampered = many.data[0].signedUrl.replace(/token=([^.]+)\./, 'token=$1x.');
    assert.equal((await fetch(tampered)).status, 400);

    const short = await owner.sb.storage.from('source-clips').createSignedUrl(path, 1);
    assert.equal((await fetch(short.data.signedUrl)).status, 200);
    await until(async () => (await fetch(short.data.signedUrl)).status === 400, 5000);
  });

  test('the public logo library answers without a key; private buckets do not', async () => {
    const manifest = await fetch(`${env.backendUrl}/storage/v1/object/public/logo-library/manifest.json`);
    assert.equal(manifest.status, 200);
    const { logos } = await manifest.json();
    const [first] = Object.values(logos);
    assert.match(first.file, /^[a-z0-9-]+\/[0-9a-f]{12}\.png$/);
    const pic = await fetch(`${env.backendUrl}/storage/v1/object/public/logo-library/${first.file}`);
    assert.equal(pic.headers.get('content-type'), 'image/png');
    const { owner, p } = await team();
    await owner.sb.storage.from('pictures').upload(`${p.id}/secret.png`, png(1));
    const res = await fetch(`${env.backendUrl}/storage/v1/object/public/pictures/${p.id}/secret.png`);
    assert.equal(res.status, 404);
  });

  test('the purge removes the objects of a production it deletes', async () => {
    const { owner, p } = await team();
    await owner.sb.storage.from('pictures').upload(`${p.id}/gone.png`, png(1));
    await owner.sb.rpc('request_project_deletion', { p_project: p.id });
    const purged = await hook('purge', { now: new Date(Date.now() + 15 * 86400_000).toISOString() });
    assert.ok(purged.objects >= 1);
    assert.deepEqual((await owner.sb.storage.from('pictures').list(p.id)).data, []);
  });
});
