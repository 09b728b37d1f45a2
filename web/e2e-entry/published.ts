// Test-only entry: stands in for publishing a version of a production, which
// records the roll's content hash in its cloud link, so that the editor's
// chip can be seen reading "Up to date" before the review screens exist.
import { rollContentHash } from "../src/cloud/contentHash";
import { updateCloudLink } from "../src/cloud/links";
import { listProductions, readProduction } from "../src/store/productions";

async function markPublished(name: string): Promise<string> {
  const entry = (await listProductions()).find((p) => p.name === name);
  if (!entry) throw new Error(`no production named ${name}`);
  const { roll } = await readProduction(entry.id);
  const lastHash = await rollContentHash(roll);
  if (!(await updateCloudLink(entry.id, { lastHash }))) throw new Error(`${name} is not linked`);
  return lastHash;
}

(globalThis as { orvanePublished?: object }).orvanePublished = { markPublished };
