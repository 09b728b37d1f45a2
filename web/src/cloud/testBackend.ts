// Test-only: the local backend for one test file, and the cloud modules
// loaded afresh against it (the build settings are read when they load).
import { createClient } from "@supabase/supabase-js";
// @ts-expect-error plain Node module without type declarations
import { start } from "../../../backend/local/index.mjs";

export interface TestBackend {
  backendUrl: string;
  siteBase: string;
  publishableKey: string;
  testSecret: string;
  stop(): Promise<void>;
  sql(text: string, values?: unknown[]): Promise<Record<string, unknown>[]>;
}

export async function startBackend(): Promise<TestBackend> {
  return start({ certDir: process.env.ORVANE_TEST_CERT_DIR });
}

/** The cloud modules built against `b`, or against no backend when `b` is null. */
export async function cloudAgainst(b: TestBackend | null) {
  vi.resetModules();
  vi.stubEnv("VITE_BACKEND_URL", b?.backendUrl ?? "");
  vi.stubEnv("VITE_BACKEND_PUBLISHABLE_KEY", b?.publishableKey ?? "");
  vi.stubEnv("VITE_SITE_BASE", b?.siteBase ?? "");
  return {
    client: await import("./client"),
    auth: await import("./auth"),
    legal: await import("./legal"),
    record: await import("./legalRecord"),
  };
}

export async function hook<T = any>(b: TestBackend, route: string, body?: unknown): Promise<T> {
  const res = await fetch(`${b.backendUrl}/test/${route}`, {
    method: body === undefined ? "GET" : "POST",
    headers: { "X-Test-Secret": b.testSecret, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const value = await res.json();
  if (!res.ok) throw new Error(`hook ${route}: ${res.status} ${JSON.stringify(value)}`);
  return value as T;
}

let n = 0;
export const testAddress = (who: string) => `${who}.${process.pid}.${++n}.${Date.now()}@example.test`;
export const testPassword = "a long test password 7";

/** A confirmed account with the test password. */
export async function testAccount(b: TestBackend, who: string): Promise<{ id: string; email: string }> {
  const email = testAddress(who);
  return { id: (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id, email };
}

export async function lastMailedCode(b: TestBackend, email: string): Promise<string | undefined> {
  const mails = await hook<{ code?: string }[]>(b, `mailbox?to=${encodeURIComponent(email)}`);
  return mails.at(-1)?.code;
}

/** A second client that keeps nothing, for preparing accounts beside the application's own. */
export function plainClient(b: TestBackend) {
  return createClient(b.backendUrl, b.publishableKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, storageKey: "test-prepare" },
  });
}

/** The host's link files, answered at the ipc boundary; every other request goes out as it is. */
export function stubLinkFiles(): Map<string, string> {
  const links = new Map<string, string>();
  const real = globalThis.fetch;
  vi.stubGlobal("fetch", async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = String(input instanceof Request ? input.url : input);
    if (!url.startsWith("/ipc/")) return real(input, init);
    const body = JSON.parse(String(init?.body ?? "{}")) as { projectId: string; json?: string };
    let answer: unknown = null;
    if (url.endsWith("read_cloud_link")) answer = links.get(body.projectId) ?? null;
    else if (url.endsWith("write_cloud_link")) links.set(body.projectId, body.json!);
    return new Response(JSON.stringify(answer), { headers: { "Content-Type": "application/json" } });
  });
  return links;
}
