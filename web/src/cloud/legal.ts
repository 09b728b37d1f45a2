// Whether the current Terms of Service and Privacy Policy were accepted for
// an account (or "local" before any sign-in), and recording it: here, and on
// the hosted service when signed in.
import { inDesktopShell } from "../shell/desktop";
import { app } from "../shell/services";
import { backendClient, getSessionOrOffline } from "./client";
import { loadLegalAcceptance, storeLegalAcceptance } from "./legalRecord";

export const legalVersions = { terms: "1.16", privacy: "1.25" } as const;
export const legalEffective = "October 16, 2026";

export type LegalSurface = "desktop-signin" | "desktop-launch";

// Ticked in the sign-in form during this run; memory only, turned into a
// record once a session exists.
let pending: { terms: string; privacy: string } | null = null;

export function setPendingAcceptance(on: boolean): void {
  pending = on ? { ...legalVersions } : null;
}

const current = (v: { terms?: string; privacy?: string } | null | undefined) =>
  !!v && v.terms === legalVersions.terms && v.privacy === legalVersions.privacy;

async function acceptedOnServer(): Promise<boolean> {
  const c = backendClient();
  if (!c) return false;
  try {
    const { data, error } = await c
      .from("legal_acceptances")
      .select("id")
      .eq("terms_version", legalVersions.terms)
      .eq("privacy_version", legalVersions.privacy)
      .limit(1);
    return !error && Array.isArray(data) && data.length > 0;
  } catch {
    return false;
  }
}

export async function hasAcceptedLegal(account: string | null): Promise<boolean> {
  const record = await loadLegalAcceptance();
  if (current(record.accounts[account ?? "local"])) return true;
  if (current(pending) || (account !== null && (await acceptedOnServer()))) {
    await recordLegalAcceptance(account, "desktop-signin");
    return true;
  }
  return false;
}

async function runningVersion(): Promise<string> {
  if (!inDesktopShell()) return "dev";
  try {
    return (await app.version()) || "dev";
  } catch {
    return "dev";
  }
}

export async function recordLegalAcceptance(
  account: string | null,
  surface: LegalSurface = "desktop-launch",
): Promise<void> {
  const appVersion = await runningVersion();
  const record = await loadLegalAcceptance();
  record.accounts[account ?? "local"] = { ...legalVersions, acceptedAt: Date.now(), appVersion };
  await storeLegalAcceptance(record);
  await reportLegalAcceptance(surface);
}

export async function reportLegalAcceptance(surface: LegalSurface): Promise<void> {
  const c = backendClient();
  if (!c) return;
  try {
    if (!(await getSessionOrOffline()).session) return;
    await c.rpc("accept_legal", { p_terms: legalVersions.terms, p_privacy: legalVersions.privacy, p_surface: surface });
  } catch {
    // the local record decides; the server's copy is a convenience
  }
}
