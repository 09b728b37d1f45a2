// The program the window tests of signing in run: `orvane-local-cloud` in
// build/ (a tests-on build makes it), the same program configured against the
// local backend. Its addresses are compiled in, so the ports are fixed per
// checkout; they and the certificate folder are read from build/'s CMake
// cache. The certificates are made again when they near their end.
import { spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, rmSync } from "node:fs";
import { request } from "node:https";
import { connect, createServer } from "node:net";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { root } from "./harness.mjs";
import { clickOn } from "./input.mjs";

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

// The backend's test hooks over HTTPS, trusting its CA (this process started before it was made).
export function testHook(b, route, body) {
  const data = body === undefined ? null : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const req = request(
      `${b.backendUrl}/test/${route}`,
      {
        method: data === null ? "GET" : "POST",
        ca: readFileSync(b.caFile),
        headers: { "X-Test-Secret": b.testSecret, "Content-Type": "application/json" },
      },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () =>
          res.statusCode === 200
            ? resolve(JSON.parse(text))
            : reject(new Error(`hook ${route}: ${res.statusCode} ${text}`)),
        );
      },
    );
    req.on("error", reject);
    req.end(data ?? undefined);
  });
}

/**
 * The program's compiled-in backend port as a plain TCP relay to a backend on
 * a port of its own, so a test can take the backend away and bring it back
 * with its data: "up" relays, "down" refuses connections, "hold" takes them
 * and sends nothing on (a request in flight that never ends).
 */
export async function switchablePort(port, target) {
  const open = new Set();
  let mode = "up";
  const server = createServer((socket) => {
    open.add(socket);
    socket.on("close", () => open.delete(socket));
    socket.on("error", () => {});
    if (mode === "hold") return;
    const out = connect(target, "127.0.0.1");
    out.on("error", () => socket.destroy());
    socket.on("error", () => out.destroy());
    out.on("close", () => socket.destroy());
    socket.on("close", () => out.destroy());
    socket.pipe(out).pipe(socket);
    open.add(out);
    out.on("close", () => open.delete(out));
  });
  const listen = () =>
    new Promise((resolve, reject) => server.once("error", reject).listen(port, "127.0.0.1", resolve));
  const cut = () => {
    for (const s of open) s.destroy();
  };
  await listen();
  return {
    async set(next) {
      if (next === mode) return;
      if (next === "down") {
        cut();
        await new Promise((r) => server.close(() => r()));
      } else if (mode === "down") await listen();
      if (next === "hold") cut();
      mode = next;
    },
    async close() {
      cut();
      if (mode !== "down") await new Promise((r) => server.close(() => r()));
    },
  };
}

const heading = (app) => app.execute("return document.querySelector('h1.frame-title')?.textContent ?? null");
const bodyText = (app) => app.execute("return document.body.innerText");

export async function typeInto(app, css, value) {
  const id = await app.waitFor(() => app.find(css), { timeout: 20000 });
  await app.cmd("POST", `/element/${id}/clear`, {});
  await app.cmd("POST", `/element/${id}/value`, { text: value });
}

// Signs in with a password; an account made by the test hook agrees to the terms at the gate.
export async function signIn(app, email, password) {
  await app.waitFor(async () => (await heading(app)) === "Sign in", { timeout: 60000 });
  await typeInto(app, ".signin-field input[type=email]", email);
  await typeInto(app, ".signin-field input[type=password]", password);
  if (!(await app.execute("return document.querySelector('#signin-agree').checked"))) {
    await app.cmd("POST", `/element/${await app.find("#signin-agree")}/click`, {});
  }
  await clickOn(app, ".signin-submit", "Sign in");
  await app.waitFor(
    async () => {
      if ((await bodyText(app)).includes("Send me product news")) await clickOn(app, ".signin-submit", "Continue");
      if ((await heading(app)) === "Before you carry on") {
        const box = await app.find("input[type=checkbox]");
        if (!(await app.cmd("GET", `/element/${box}/selected`))) await app.cmd("POST", `/element/${box}/click`, {});
        await clickOn(app, ".btn-primary", "I agree");
      }
      return app.execute("return !!document.querySelector('.home-rail .home-chip')");
    },
    { timeout: 60000 },
  );
}
