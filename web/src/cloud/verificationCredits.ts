// The credits a verification dialog can ask about, what holds each back, the
// addresses known for them, and how one Send splits them so nobody gets two
// emails at once.
import { blockLabel } from "../model/labels";
import { isPlaceholderName, type PairRow, type Roll } from "../model/roll";
import type { IntakeRecord, SourcesRecord } from "../model/sources";
import { addressesFor, nameSpellings } from "../reading/sources/records";
import {
  same,
  verificationStateFor,
  type CreditVerification,
  type FoundVerification,
  type VerificationState,
} from "./verificationState";

/** Text without blanks, an "@", and a dot after it. */
export function isEmailLike(text: string): boolean {
  return text !== "" && !/\s/.test(text) && /@.*\./.test(text);
}

export interface VerifiableCredit {
  blockId: string;
  blockLabel: string;
  rowId: string;
  name: string;
  role: string;
  state: VerificationState | null;
  found: FoundVerification | null;
  addresses: string[];
}

/** Every row of the roll's pairs and names blocks, with its state and known addresses. */
export function verifiableCredits(
  roll: Pick<Roll, "blocks" | "intake" | "sources">,
  hostedId: string,
  list: readonly CreditVerification[],
  now: Date,
): VerifiableCredit[] {
  const out: VerifiableCredit[] = [];
  const intake = roll.intake as IntakeRecord | undefined;
  const sources = roll.sources as SourcesRecord | undefined;
  for (const block of roll.blocks) {
    if (block.type !== "pairs" && block.type !== "names") continue;
    const label = blockLabel(block);
    for (const row of block.rows) {
      const role = block.type === "pairs" ? (row as PairRow).role : "";
      const found = verificationStateFor(
        list,
        { projectId: hostedId, blockId: block.id, rowId: row.id, name: row.name, role },
        now,
      );
      const asked = list
        .filter((v) => v.email && v.status !== "not_them" && same(v.askedName, row.name))
        .map((v) => v.email!.trim().toLowerCase());
      const fromFiles = addressesFor(intake?.addresses, nameSpellings(sources, row.name));
      out.push({
        blockId: block.id,
        blockLabel: label,
        rowId: row.id,
        name: row.name,
        role,
        state: found?.state ?? null,
        found,
        addresses: [...new Set([...asked, ...fromFiles])],
      });
    }
  }
  return out;
}

export type HeldBack = "not-them" | "asked" | "no-address" | null;

export interface AskableCredit extends VerifiableCredit {
  held: HeldBack;
}

/** The credits in scope (one block, or all when `blockId` is null) that may be asked, and how many are verified. */
export function askableCredits(
  credits: readonly VerifiableCredit[],
  blockId: string | null,
): { items: AskableCredit[]; verified: number } {
  const inScope = credits.filter((c) => blockId === null || c.blockId === blockId);
  const done = (c: VerifiableCredit) => c.state === "verified" || c.state === "settled";
  const items = inScope
    .filter((c) => c.name.trim() !== "" && !isPlaceholderName(c.name) && !done(c))
    .map((c) => ({ ...c, held: heldBack(c) }));
  return { items, verified: inScope.filter(done).length };
}

function heldBack(c: VerifiableCredit): HeldBack {
  if (c.state === "not_them") return "not-them";
  if (c.state === "waiting" || c.state === "overdue" || c.state === "corrected") return "asked";
  if (c.addresses.length === 0) return "no-address";
  return null;
}

/** The first item of each address goes now, the others wait; addresses that are not e-mail-like are dropped. */
export function splitByAddress<T extends { email: string }>(items: readonly T[]): { send: T[]; later: T[] } {
  const seen = new Set<string>();
  const send: T[] = [];
  const later: T[] = [];
  for (const item of items) {
    const email = item.email.trim().toLowerCase();
    if (!isEmailLike(email)) continue;
    const next = { ...item, email };
    if (seen.has(email)) later.push(next);
    else {
      seen.add(email);
      send.push(next);
    }
  }
  return { send, later };
}
