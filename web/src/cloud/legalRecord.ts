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

function parse(text: string | null): LegalAcceptance {
  if (!text) return { accounts: {} };
  try {
    const value = JSON.parse(text) as { accounts?: unknown };
    const accounts = value?.accounts;
    return accounts && typeof accounts === "object" && !Array.isArray(accounts)
      ? { accounts: accounts as Record<string, LegalAcceptanceEntry> }
      : { accounts: {} };
  } catch {
    return { accounts: {} };
  }
}

export async function loadLegalAcceptance(): Promise<LegalAcceptance> {
  try {
    const text = inDesktopShell()
      ? await invoke<string | null>("read_legal_acceptance")
      : globalThis.localStorage.getItem(storageKey);
    return parse(text);
  } catch {
    return { accounts: {} };
  }
}

export async function storeLegalAcceptance(record: LegalAcceptance): Promise<void> {
  const json = JSON.stringify(record);
  if (inDesktopShell()) await invoke<null>("write_legal_acceptance", { json });
  else globalThis.localStorage.setItem(storageKey, json);
}
