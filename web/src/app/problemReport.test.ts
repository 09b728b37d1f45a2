import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { problemReportText } from "../ui/problemEntry";
import { problemReportProblem, problemReportRequest, sendProblemReport } from "./problemReport";

describe("problemReportProblem", () => {
  it.each<[string, string, boolean, string | null]>([
    ["x", "", false, problemReportText.needText],
    ["  x  ", "", false, problemReportText.needText],
    ["ok", "", false, null],
    ["ok", "", true, problemReportText.needEmail],
    ["ok", "me.example.org", true, problemReportText.needEmail],
    ["ok", "me@", true, null],
    ["x", "bad", true, problemReportText.needText],
  ])("%j with %j (address asked: %s)", (message, email, needsEmail, problem) => {
    expect(problemReportProblem(message, email, needsEmail)).toBe(problem);
  });
});

describe("problemReportRequest", () => {
  it("keeps its keys in order and cuts the message and attachment to their limits", () => {
    const body = problemReportRequest({
      message: ` ${"m".repeat(4100)}`,
      attached: "a".repeat(3100),
      email: " me@x ",
      startedAt: 12.6,
      source: "linux",
    });
    expect(Object.keys(body)).toEqual(["kind", "message", "attached", "email", "source", "startedAt", "company"]);
    expect(body.message).toHaveLength(4000);
    expect(body.message[0]).toBe(" ");
    expect(body.attached).toHaveLength(3000);
    expect(body).toMatchObject({ kind: "problem", email: " me@x ", source: "linux", startedAt: 13, company: "" });
  });
});

describe("sendProblemReport against a site on 127.0.0.1", () => {
  let server: Server;
  let base: string;
  const seen: Array<{ url?: string; auth?: string; type?: string; body: string }> = [];
  let answer: (res: import("node:http").ServerResponse) => void = (res) => res.end();

  beforeAll(async () => {
    server = createServer((req: IncomingMessage, res) => {
      let body = "";
      req.on("data", (c) => (body += c));
      req.on("end", () => {
        seen.push({ url: req.url, auth: req.headers.authorization, type: req.headers["content-type"], body });
        answer(res);
      });
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => new Promise<void>((r) => server.close(() => r())));

  const report = {
    message: "It froze",
    attached: "App: Orvane 0.1.4 for Linux",
    email: "",
    startedAt: 1700000000000,
    source: "linux",
  };

  it.each<[string, (res: import("node:http").ServerResponse) => void, string | null]>([
    ["a 2xx answer is success", (res) => ((res.statusCode = 202), res.end("ignored")), null],
    [
      "a 4xx with an error text shows it",
      (res) => ((res.statusCode = 429), res.end(JSON.stringify({ error: "Too many reports today." }))),
      "Too many reports today.",
    ],
    [
      "a 4xx without an error field",
      (res) => ((res.statusCode = 400), res.end(JSON.stringify({ error: null }))),
      problemReportText.offline,
    ],
    [
      "an answer that is not JSON",
      (res) => ((res.statusCode = 502), res.end("<html>Bad gateway</html>")),
      problemReportText.offline,
    ],
    ["an empty failed answer", (res) => ((res.statusCode = 500), res.end()), problemReportText.offline],
  ])("%s", async (_name, reply, result) => {
    answer = reply;
    seen.length = 0;
    expect(await sendProblemReport(base, "tok-123", report)).toBe(result);
    expect(seen).toHaveLength(1);
    expect(seen[0].url).toBe("/api/contact");
    expect(seen[0].auth).toBe("Bearer tok-123");
    expect(seen[0].type).toBe("application/json");
    expect(JSON.parse(seen[0].body)).toEqual(problemReportRequest(report));
  });

  it("sends no Authorization header without a token", async () => {
    answer = (res) => res.end();
    seen.length = 0;
    expect(await sendProblemReport(base, null, report)).toBeNull();
    expect(await sendProblemReport(base, "", report)).toBeNull();
    expect(seen.map((s) => s.auth)).toEqual([undefined, undefined]);
  });

  it("a refused connection is offline", async () => {
    const closed = createServer();
    await new Promise<void>((r) => closed.listen(0, "127.0.0.1", r));
    const port = (closed.address() as AddressInfo).port;
    await new Promise<void>((r) => closed.close(() => r()));
    expect(await sendProblemReport(`http://127.0.0.1:${port}`, "tok", report)).toBe(problemReportText.offline);
  });
});
