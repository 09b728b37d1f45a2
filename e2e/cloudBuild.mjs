// The build the window tests of signing in run: Orvane configured against the
// local backend, in build-cloud/. Its addresses are compiled in, so the ports
// are fixed per checkout (two checkouts on one machine get different ones);
// the certificates live in build-cloud/backend-cert and are made again when
// they near their end. `node e2e/cloudBuild.mjs` configures and builds it.
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { root } from "./harness.mjs";

export const buildDir = join(root, "build-cloud");
export const certDir = join(buildDir, "backend-cert");
export const binary = join(buildDir, "orvane");
export const publishableKey = "sb_publishable_WindowTestsOfSigningIn000000000";

const offset = createHash("sha256").update(root).digest().readUInt16BE(0) % 4000;
export const backendPort = 41000 + 2 * offset;
export const sitePort = backendPort + 1;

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

export async function buildCloud(jobs = 4) {
  await prepareCertificates();
  execFileSync("cmake", ["-S", root, "-B", buildDir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DORVANE_TESTS=OFF",
    `-DORVANE_BACKEND_URL=https://127.0.0.1:${backendPort}`, `-DORVANE_BACKEND_PUBLISHABLE_KEY=${publishableKey}`,
    `-DORVANE_SITE_BASE=https://127.0.0.1:${sitePort}`, `-DORVANE_BACKEND_CERT=${join(certDir, "leaf.pem")}`], { stdio: ["ignore", "ignore", "inherit"] });
  execFileSync("cmake", ["--build", buildDir, "--target", "orvane", "orvane-ocr", `-j${jobs}`], { stdio: "inherit" });
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  await buildCloud(Number(process.env.ORVANE_CLOUD_JOBS) || 4);
}
