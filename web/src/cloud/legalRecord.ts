// The record of which legal versions each account accepted on this computer:
// legal.json through the host in the desktop application, local storage
// ("ov.legal") elsewhere. An unreadable record counts as none.
import { inDesktopShell } from "../shell/desktop";
import { invoke } from "../shell/invoke";

export interface LegalAcceptanceEntry {
  terms: string;
  privacy: string;
  acceptedAt: number;
  appVersion: string;
}

export interface LegalAcceptance {
  accounts: Record<string, LegalAcceptanceEntry>;
}

const storageKey = "ov.legal";

// An entry counts only with both versions as texts; the rest is filled in.
function entryOf(value: unknown): LegalAcceptanceEntry | null {
  if (!value || typeof value !== "object") return null;
  const e = value as Record<string, unknown>;
  if (typeof e.terms !== "string" || typeof e.privacy !== "string") return null;
  return {
    terms: e.terms,
    privacy: e.privacy,
    acceptedAt: typeof e.acceptedAt === "number" ? e.acceptedAt : 0,
    appVersion: typeof e.appVersion === "string" ? e.appVersion : "",
  };
}

export function parseLegalAcceptance(text: string | null): LegalAcceptance {
  const record: LegalAcceptance = { accounts: {} };
  if (!text) return record;
  try {
    const accounts = (JSON.parse(text) as { accounts?: unknown })?.accounts;
    if (!accounts || typeof accounts !== "object" || Array.isArray(accounts)) return record;
    for (const [id, value] of Object.entries(accounts)) {
      const entry = entryOf(value);
      if (entry) record.accounts[id] = entry;
    }
  } catch {
    // an unreadable record is nothing accepted
  }
  return record;
}

export async function loadLegalAcceptance(): Promise<LegalAcceptance> {
  try {
    const text = inDesktopShell()
      ? await invoke<string | null>("read_legal_acceptance")
      : globalThis.localStorage.getItem(storageKey);
    return parseLegalAcceptance(text);
  } catch {
    return { accounts: {} };
  }
}

export async function storeLegalAcceptance(record: LegalAcceptance): Promise<void> {
  const json = JSON.stringify(record);
  if (inDesktopShell()) await invoke<null>("write_legal_acceptance", { json });
  else globalThis.localStorage.setItem(storageKey, json);
}
