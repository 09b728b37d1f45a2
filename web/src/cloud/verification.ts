// Asking people to confirm their credits: the hosted list of asks (kept fresh
// for the open production), the ask sent through the product's site, and the
// host's lookup of addresses in the computer's contacts.
import type { SupabaseClient } from "@supabase/supabase-js";
import { useCallback, useEffect, useRef, useState } from "react";
import { inDesktopShell } from "../shell/desktop";
import { invoke } from "../shell/invoke";
import { backendClient, fetchAllPages, getSessionOrOffline, getSiteBase, noCloudMessage } from "./client";
import { toCreditVerification, type CreditVerification } from "./verificationState";

/** Asks in flight at once, asks per Send, note length, answer-by window, refresh period. */
export const verifyLimits = { inFlight: 2, perSend: 300, noteLength: 300, replyDays: 30, refreshMs: 60_000 };

export async function fetchCreditVerifications(
  client: SupabaseClient,
  hostedId: string,
): Promise<CreditVerification[]> {
  const rows = await fetchAllPages<Record<string, unknown>>((from, to) =>
    client.rpc("credit_verifications_for", { p_project: hostedId }).range(from, to),
  );
  return rows.map(toCreditVerification);
}

/**
 * The open production's asks: read at start, every minute and when the window
 * comes back into focus. A failed read keeps the list it had.
 */
export function useCreditVerifications(hostedId: string | null | undefined): {
  list: CreditVerification[];
  reload: () => void;
} {
  const [list, setList] = useState<CreditVerification[]>([]);
  const turn = useRef(0);
  const read = useCallback(() => {
    const client = backendClient();
    if (!client || !hostedId) return;
    // A later read replaces the list; an earlier one answering late does not.
    const mine = ++turn.current;
    fetchCreditVerifications(client, hostedId).then(
      (next) => mine === turn.current && setList(next),
      () => {},
    );
  }, [hostedId]);
  useEffect(() => {
    setList([]);
    read();
    if (!backendClient() || !hostedId) return;
    const timer = setInterval(read, verifyLimits.refreshMs);
    window.addEventListener("focus", read);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", read);
      turn.current++;
    };
  }, [hostedId, read]);
  return { list, reload: read };
}

export interface VerificationRequest {
  projectId: string;
  blockId: string;
  rowId: string;
  email: string;
  name: string;
  role: string;
  replyBy: string | null;
  note: string | null;
}

/**
 * Asks the site to email the person. `mailed` false with a link: the ask exists
 * but the email did not go, and the link can be sent by hand.
 */
export async function sendVerification(body: VerificationRequest): Promise<{ mailed: boolean; url: string }> {
  if (!backendClient()) throw new Error(noCloudMessage);
  const { session } = await getSessionOrOffline();
  if (!session?.access_token) throw new Error("Sign in to verify a credit.");
  const res = await fetch(`${getSiteBase().replace(/\/$/, "")}/api/send-verification`, {
    method: "POST",
    headers: { Authorization: `Bearer ${session.access_token}`, "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  let answer: { url?: unknown; error?: unknown } = {};
  try {
    const parsed: unknown = await res.json();
    if (parsed && typeof parsed === "object") answer = parsed as typeof answer;
  } catch {
    // an answer that is not JSON says nothing beyond its status
  }
  const url = typeof answer.url === "string" ? answer.url : null;
  if (res.ok) return { mailed: true, url: url ?? "" };
  if (url !== null) return { mailed: false, url };
  throw new Error(
    typeof answer.error === "string" && answer.error ? answer.error : `The ask did not go (${res.status}).`,
  );
}

export type ContactsAccess = "unknown" | "allowed" | "denied";

export interface ContactsLookup {
  access(): Promise<ContactsAccess>;
  /** One list of addresses per name, in the order of the names. */
  addresses(names: readonly string[]): Promise<string[][]>;
}

/** The host's contacts, read from the user's vCard folder; none outside the desktop application. */
export const contactsLookup: ContactsLookup | null = inDesktopShell()
  ? {
      access: async () => {
        const a = await invoke<string>("contacts_access");
        return a === "allowed" || a === "unknown" ? a : "denied";
      },
      addresses: (names) => invoke<string[][]>("contact_addresses", { names: [...names] }),
    }
  : null;
