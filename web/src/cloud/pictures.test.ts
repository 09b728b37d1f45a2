// @vitest-environment jsdom
// Pictures of a production put online on one computer arrive on the other,
// and no picture is ever uploaded twice at the same time.
import { migrateRoll } from "../model/migrate";
import { newRollConfig, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";

let b: TestBackend;
let a: Computer;
let other: Computer;
const email = testAddress("pictures");

beforeAll(async () => {
  b = await startBackend();
  await hook(b, "users", { email, password: testPassword });
  a = await signedInComputer(b, email);
  other = await signedInComputer(b, email);
});

afterAll(async () => {
  stopComputers(a, other);
  await b?.stop().catch(() => {});
});

// A roll pinning `count` distinct pictures, stored in the computer's picture store.
async function rollWithPictures(on: Computer, count: number): Promise<Roll> {
  const roll = migrateRoll(buildNewRoll({ config: newRollConfig("film"), kind: "simple" }));
  const pictures = [];
  for (let i = 0; i < count; i++) {
    const bytes = new Uint8Array(64 + i).fill(i + 1);
    const name = await on.host.invoke<string>("asset_put", bytes, { headers: { ext: i === 2 ? "jpg" : "png" } });
    pictures.push({ id: `pic${i}`, src: `asset:${name}`, imgWidth: 4, imgHeight: 4, height: 40, x: 0, y: 0 });
  }
  roll.blocks[0].pictures = pictures;
  return roll;
}

let n = 0;
async function production(on: Computer, roll: Roll) {
  const p = { id: `pics-${++n}`, name: `Pictures ${n}`, updatedAt: Date.now(), roll };
  await on.store.saveProduction(p);
  return p;
}

const bucketNames = async (hostedId: string) =>
  (
    await b.sql("select name from storage.objects where bucket_id = 'pictures' and name like $1 order by name", [
      `${hostedId}/%`,
    ])
  ).map((r) => String(r.name).slice(hostedId.length + 1));

describe("pictures", () => {
  it("put online from one computer arrive with the production on the other", async () => {
    const roll = await rollWithPictures(a, 3);
    const names = [...a.host.assets.keys()].filter((k) => JSON.stringify(roll).includes(k)).sort();
    const p = await production(a, roll);
    const hostedId = await a.cloud.putOnline(p);
    await vi.waitFor(async () => expect(await bucketNames(hostedId)).toEqual(names), { timeout: 20_000 });

    const arrived = vi.fn();
    window.addEventListener(other.cloud.picturesArrivedEvent, arrived);
    const localId = await other.cloud.openCloudProduction(hostedId);
    await vi.waitFor(() => expect([...other.host.assets.keys()].sort()).toEqual(names), { timeout: 20_000 });
    await vi.waitFor(() => expect(arrived).toHaveBeenCalledTimes(1));
    window.removeEventListener(other.cloud.picturesArrivedEvent, arrived);
    for (const name of names) expect(other.host.assets.get(name)).toEqual(a.host.assets.get(name));
    expect(JSON.stringify((await other.store.readProduction(localId)).roll)).toContain(names[0]);

    // Nothing is missing any more: a second download stores nothing and says nothing.
    expect(await other.cloud.downloadPictures(hostedId, roll)).toBe(0);
  });

  it("upload each picture once when pushes and uploads overlap", async () => {
    const p = await production(a, await rollWithPictures(a, 0));
    const hostedId = await a.cloud.putOnline(p);
    const roll = await rollWithPictures(a, 3);
    a.host.uploads.length = 0;
    // A slow network: the first upload stays under way while the other runs and both pushes start.
    const release = a.host.holdUploads();
    const first = a.cloud.uploadPictures(hostedId, roll);
    await vi.waitFor(() => expect(a.host.uploading.size).toBe(1));
    const second = a.cloud.uploadPictures(hostedId, roll);
    const pushes = await Promise.all([a.cloud.pushRollToCloud(p.id, roll), a.cloud.pushRollToCloud(p.id, roll)]);
    expect(pushes).toEqual(["saved", "saved"]);
    release();
    expect(await first).toBe(3);
    expect(await second).toBe(0);
    // The pushes' own uploads are not waited for; one more run queues behind them.
    await a.cloud.uploadPictures(hostedId, roll);
    expect(a.host.overlaps).toEqual([]);
    expect([...a.host.uploads].sort()).toEqual(await bucketNames(hostedId));
    expect(a.host.uploads).toHaveLength(3);
  });
});
