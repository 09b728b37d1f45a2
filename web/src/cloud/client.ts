// The hosted service's client and the session functions every cloud feature
// goes through. The client is made once, on first use; a build without a
// publishable key has none, and then every session read answers "signed out".
import { createClient, type Session, type SupabaseClient } from "@supabase/supabase-js";
import { inDesktopShell } from "../shell/desktop";
import { invoke } from "../shell/invoke";
import { fetchAllPages } from "../store/revisions";
import { backendPublishableKey, backendUrl, siteBase } from "./config";
import { keyringStorage } from "./secretStorage";

export { fetchAllPages };
export type { Session };

export const cloudConfigured: boolean = backendPublishableKey !== "";

export const noCloudMessage = "This build has no cloud configured.";

interface SessionStorage {
  getItem(key: string): string | null | Promise<string | null>;
  setItem(key: string, value: string): void | Promise<void>;
  removeItem(key: string): void | Promise<void>;
}

/** The library's own key for a project: "sb-", the first label of the host, "-auth-token". */
export function storageKeyOf(url: string): string {
  return `sb-${new URL(url).hostname.split(".")[0]}-auth-token`;
}

export const sessionStorageKey = storageKeyOf(backendUrl);

// In the desktop application the session lives in the keyring; a page outside
// it (tests, a plain browser) has only its own local storage.
// Chosen once, so the client and the offline fallback always read the same store.
let store: SessionStorage | undefined;
function sessionStore(): SessionStorage {
  return (store ??= inDesktopShell() ? keyringStorage : globalThis.localStorage);
}

let client: SupabaseClient | null | undefined;

export function backendClient(): SupabaseClient | null {
  if (client === undefined) {
    client = cloudConfigured
      ? createClient(backendUrl, backendPublishableKey, {
          auth: {
            storage: sessionStore(),
            storageKey: sessionStorageKey,
            persistSession: true,
            autoRefreshToken: true,
            detectSessionInUrl: false,
            flowType: "pkce",
          },
        })
      : null;
  }
  return client;
}

/** The client, or the refusal every action without one gives. */
export function requireClient(): SupabaseClient {
  const c = backendClient();
  if (!c) throw new Error(noCloudMessage);
  return c;
}

export function getSiteBase(): string {
  return siteBase;
}

export const isRetryableFetchError = (e: unknown): boolean =>
  !!e && typeof e === "object" && (e as { name?: unknown }).name === "AuthRetryableFetchError";

/** The stored session when it names a user, else null; nothing stored or unreadable is null too. */
export async function readStoredSession(): Promise<Session | null> {
  try {
    const text = await sessionStore().getItem(sessionStorageKey);
    if (!text) return null;
    const parsed = JSON.parse(text) as { user?: { id?: unknown } } | null;
    return typeof parsed?.user?.id === "string" && parsed.user.id !== "" ? (parsed as Session) : null;
  } catch {
    return null;
  }
}

export async function removeStoredSession(): Promise<void> {
  await sessionStore().removeItem(sessionStorageKey);
}

/**
 * The live session; while the network is down, the stored one with `offline`
 * set, so local work and the gates go on. Any other failure is signed out.
 */
export async function getSessionOrOffline(): Promise<{ session: Session | null; offline: boolean }> {
  const c = backendClient();
  if (!c) return { session: null, offline: false };
  let error: unknown;
  try {
    const answer = await c.auth.getSession();
    if (!answer.error) return { session: answer.data.session, offline: false };
    error = answer.error;
  } catch (e) {
    error = e;
  }
  if (isRetryableFetchError(error)) return { session: await readStoredSession(), offline: true };
  return { session: null, offline: false };
}

export async function currentUserId(): Promise<string | null> {
  return (await getSessionOrOffline()).session?.user.id ?? null;
}

/** Opens an address in the default browser, or with the named application. */
export async function openUrl(url: string, app?: string): Promise<void> {
  await invoke("plugin:opener|open_url", app === undefined ? { url } : { url, with: app });
}

/** Shows files in the file manager. */
export async function revealItemInDir(paths: string | string[]): Promise<void> {
  await invoke("plugin:opener|reveal_item_in_dir", { paths: Array.isArray(paths) ? paths : [paths] });
}

export type SiteNotice =
  | { kind: "version_published"; versionId: string }
  | { kind: "production_deletion_scheduled"; projectId: string }
  | { kind: "season_deletion_scheduled"; seasonId: string };

/** Tells the site about an event; sent only with a session, and never fails its caller. */
export async function notifySite(body: SiteNotice): Promise<void> {
  try {
    const { session } = await getSessionOrOffline();
    if (!session) return;
    await fetch(`${getSiteBase().replace(/\/$/, "")}/api/notify`, {
      method: "POST",
      headers: { Authorization: `Bearer ${session.access_token}`, "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
  } catch {
    // a notice is a courtesy: its loss changes nothing here
  }
}
