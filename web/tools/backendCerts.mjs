// Vitest's global set-up: a throwaway certificate authority for the local
// backend, made before the test workers start so that they trust it
// (NODE_EXTRA_CA_CERTS is read when a process starts). Tests that start the
// backend pass ORVANE_TEST_CERT_DIR as its certificate folder.
import fs from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { makeCertificates } from "../../backend/local/certs.mjs";

export default async function setup() {
  const dir = await fs.mkdtemp(path.join(os.tmpdir(), "orvane-vitest-certs-"));
  const { caFile } = await makeCertificates(dir);
  process.env.NODE_EXTRA_CA_CERTS = caFile;
  process.env.ORVANE_TEST_CERT_DIR = dir;
  return async () => {
    await fs.rm(dir, { recursive: true, force: true });
  };
}
