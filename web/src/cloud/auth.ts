// The account calls of the sign-in form and the gates: passwords, mailed
// codes, Google through the system browser and the loopback listener, the
// second factor, the newsletter question and the account's profile.
import { inDesktopShell } from "../shell/desktop";
import { invoke } from "../shell/invoke";
import { listen } from "../shell/services";
import { isRetryableFetchError, openUrl, removeStoredSession, requireClient, backendClient } from "./client";

export const passwordMinLength = 12;
export const googleTimeoutMs = 300_000;
export const newAccountSeconds = 900;

function thrown(error: { message: string } | null | undefined): void {
  if (error) throw error;
}

export async function sendSignInCode(email: string): Promise<void> {
  const { error } = await requireClient().auth.signInWithOtp({
    email: email.trim(),
    options: { shouldCreateUser: true },
  });
  thrown(error);
}

export async function verifySignInCode(email: string, code: string): Promise<void> {
  const { error } = await requireClient().auth.verifyOtp({ email: email.trim(), token: code.trim(), type: "email" });
  thrown(error);
}

export async function passwordSignIn(email: string, password: string): Promise<void> {
  const { error } = await requireClient().auth.signInWithPassword({ email: email.trim(), password });
  thrown(error);
}

/** True when the answer made a new identity; an address already known answers with none. */
export async function passwordSignUp(email: string, password: string): Promise<boolean> {
  const { data, error } = await requireClient().auth.signUp({ email: email.trim(), password });
  thrown(error);
  return (data.user?.identities?.length ?? 0) > 0;
}

export async function signOutAccount(): Promise<void> {
  const { error } = await requireClient().auth.signOut();
  if (error && isRetryableFetchError(error)) await removeStoredSession();
  else thrown(error);
}

export async function needsSecondFactor(): Promise<boolean> {
  const c = backendClient();
  if (!c) return false;
  try {
    const { data, error } = await c.auth.mfa.getAuthenticatorAssuranceLevel();
    return !error && data.nextLevel === "aal2" && data.currentLevel !== "aal2";
  } catch {
    return false;
  }
}

export async function verifiedTotpFactor(): Promise<string | null> {
  const c = backendClient();
  if (!c) return null;
  try {
    const { data, error } = await c.auth.mfa.listFactors();
    if (error) return null;
    return data.totp.find((f) => f.status === "verified")?.id ?? null;
  } catch {
    return null;
  }
}

export async function verifyTotpCode(factorId: string, code: string): Promise<void> {
  const mfa = requireClient().auth.mfa;
  const challenge = await mfa.challenge({ factorId });
  thrown(challenge.error);
  const { error } = await mfa.verify({ factorId, challengeId: challenge.data!.id, code: code.trim() });
  thrown(error);
}

export async function isNewAccount(): Promise<boolean> {
  const c = backendClient();
  if (!c) return false;
  const { data } = await c.auth.getUser();
  const created = Date.parse(data.user?.created_at ?? "");
  return Number.isFinite(created) && Date.now() - created < newAccountSeconds * 1000;
}

export async function optInNewsletter(): Promise<void> {
  const c = requireClient();
  const { data, error } = await c.rpc("my_newsletter");
  thrown(error);
  if (Array.isArray(data) && data.length > 0) return;
  thrown((await c.rpc("set_newsletter", { p_opt_in: true, p_surface: "mac-signup" })).error);
}

export interface AccountProfile {
  gone: boolean;
  displayName: string | null;
  deletionDue: string | null;
  avatarColor: number | null;
}

const noProfile: AccountProfile = { gone: false, displayName: null, deletionDue: null, avatarColor: null };

export async function accountProfile(): Promise<AccountProfile> {
  const c = backendClient();
  if (!c) return noProfile;
  const { data, error } = await c.auth.getUser();
  if (!data.user) {
    const e = error as { code?: string; status?: number } | null;
    return { ...noProfile, gone: e?.code === "user_not_found" || e?.status === 404 };
  }
  const row = await c
    .from("profiles")
    .select("display_name, deletion_scheduled_for, avatar_color")
    .eq("id", data.user.id)
    .maybeSingle();
  const p = row.error
    ? null
    : (row.data as {
        display_name: string | null;
        deletion_scheduled_for: string | null;
        avatar_color: number | null;
      } | null);
  return {
    gone: false,
    displayName: p?.display_name ?? null,
    deletionDue: p?.deletion_scheduled_for ?? null,
    avatarColor: p?.avatar_color ?? null,
  };
}

export interface OAuthCallback {
  code: string | null;
  error: string | null;
}

/**
 * Google through the system browser: the loopback listener takes the answer,
 * and only an answer carrying this sign-in's own state reaches it.
 */
export async function googleSignIn(email: string, timeoutMs = googleTimeoutMs): Promise<void> {
  if (!inDesktopShell()) throw new Error("Google sign-in needs the app. Use a password or a mailed code here.");
  const auth = requireClient().auth;
  const state = crypto.randomUUID();
  const port = await invoke<number>("oauth_listen", { state });
  let stop: (() => Promise<void>) | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const answer = new Promise<OAuthCallback>((resolve, reject) => {
    timer = setTimeout(() => reject(new Error("Sign-in timed out. Try again.")), timeoutMs);
    listen<OAuthCallback>("oauth://callback", resolve).then((off) => (stop = off), reject);
  });
  try {
    const hint = email.trim();
    const { data, error } = await auth.signInWithOAuth({
      provider: "google",
      options: {
        redirectTo: `http://localhost:${port}/?state=${state}`,
        skipBrowserRedirect: true,
        queryParams: hint ? { login_hint: hint } : undefined,
      },
    });
    thrown(error);
    if (!data.url) throw new Error("Could not start Google sign-in.");
    await openUrl(data.url);
    const back = await answer;
    if (back.error) throw new Error(back.error);
    if (!back.code) throw new Error("No authorization code came back.");
    thrown((await auth.exchangeCodeForSession(back.code)).error);
  } finally {
    clearTimeout(timer);
    answer.catch(() => {});
    await (stop as (() => Promise<void>) | null)?.().catch(() => {});
  }
}
