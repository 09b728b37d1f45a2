// The program the window tests of signing in run: `orvane-local-cloud` in
// build/ (a tests-on build makes it), the same program configured against the
// local backend. Its addresses are compiled in, so the ports are fixed per
// checkout; they and the certificate folder are read from build/'s CMake
// cache. The certificates are made again when they near their end.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { root } from "./harness.mjs";

const buildDir = join(root, "build");
export const binary = join(buildDir, "orvane-local-cloud");
export const publishableKey = "sb_publishable_WindowTestsOfSigningIn000000000";

function cached(name) {
  try {
    return (
      new RegExp(`^${name}:[A-Z]+=(.*)$`, "m").exec(readFileSync(join(buildDir, "CMakeCache.txt"), "utf8"))?.[1] ?? null
    );
  } catch {
    return null;
  }
}

const offset = createHash("sha256").update(root).digest().readUInt16BE(0) % 4000;
export const backendPort = Number(cached("ORVANE_LOCAL_BACKEND_PORT")) || 41000 + 2 * offset;
export const sitePort = Number(cached("ORVANE_LOCAL_SITE_PORT")) || backendPort + 1;
export const certDir = cached("ORVANE_LOCAL_CERT_DIR") || join(buildDir, "backend-cert");

function certsFresh() {
  const leaf = join(certDir, "leaf.pem");
  if (!existsSync(leaf) || !existsSync(join(certDir, "ca.pem"))) return false;
  return spawnSync("openssl", ["x509", "-checkend", "21600", "-noout", "-in", leaf]).status === 0;
}

export async function prepareCertificates() {
  if (!certsFresh()) rmSync(certDir, { recursive: true, force: true });
  const { makeCertificates } = await import(pathToFileURL(join(root, "backend/local/certs.mjs")).href);
  return makeCertificates(certDir);
}
