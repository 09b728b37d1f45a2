// What the outline and the sheet know about asking people to confirm their
// credits: each credit's verification (its state, line and answer), whether it
// may be asked, and why a section cannot be asked yet.
import {
  canAskAgain,
  verificationStateFor,
  verifyAnswer,
  verifyStatusLine,
  type CreditVerification,
  type FoundVerification,
  type VerifyAnswer,
} from "../../cloud";
import type { PairRow, Roll } from "../../model/roll";

export interface CreditVerificationView extends FoundVerification {
  line: string;
  answer: VerifyAnswer | null;
}

/** Each credit's verification, worked out from the credit itself: it changes only with the list of asks. */
export interface VerifyMarks {
  viewOf(credit: CreditRef): CreditVerificationView | null;
}

export function makeVerifyMarks(list: readonly CreditVerification[], hostedId: string | null, now: Date): VerifyMarks {
  return {
    viewOf: (c) => {
      const f = hostedId ? verificationStateFor(list, { projectId: hostedId, ...c }, now) : null;
      return f ? { ...f, line: verifyStatusLine(f), answer: verifyAnswer(f) } : null;
    },
  };
}

export interface VerifyHandle {
  marks: VerifyMarks;
  isCredit(rowId: string): boolean;
  found(rowId: string): CreditVerificationView | null;
  canAsk(rowId: string): boolean;
  /** Why this credit cannot be asked, or null when it can. */
  askBlocked(rowId: string): string | null;
  ask(rowId: string): void;
  /** Why no section can be asked now, or null. */
  sectionBlocked: string | null;
  askSection(blockId: string): void;
}

export interface CreditRef {
  blockId: string;
  rowId: string;
  name: string;
  role: string;
}

/** The credits of the roll's pairs and names blocks by row id. */
export function creditMap(roll: Pick<Roll, "blocks">): Map<string, CreditRef> {
  const out = new Map<string, CreditRef>();
  for (const b of roll.blocks) {
    if (b.type !== "pairs" && b.type !== "names") continue;
    for (const r of b.rows)
      out.set(r.id, { blockId: b.id, rowId: r.id, name: r.name, role: b.type === "pairs" ? (r as PairRow).role : "" });
  }
  return out;
}

export const noNameYet = "There is no name on this credit yet.";
export const alreadyVerified = "Already verified as it reads now.";

export interface VerifyHandleInput {
  roll: Pick<Roll, "blocks">;
  hostedId: string | null;
  signedIn: boolean;
  marks: VerifyMarks;
  askCredit: (credit: CreditRef) => void;
  askSection: (blockId: string) => void;
}

export function makeVerifyHandle(input: VerifyHandleInput): VerifyHandle {
  const credits = creditMap(input.roll);
  const views = new Map<string, CreditVerificationView | null>();
  const found = (rowId: string) => {
    if (views.has(rowId)) return views.get(rowId)!;
    const c = credits.get(rowId);
    const view = c ? input.marks.viewOf(c) : null;
    views.set(rowId, view);
    return view;
  };
  const askBlocked = (rowId: string) => {
    const c = credits.get(rowId);
    if (!c || !c.name.trim()) return noNameYet;
    const f = found(rowId);
    return f && !canAskAgain(f.state) ? alreadyVerified : null;
  };
  const sectionBlocked = !input.signedIn
    ? "Sign in to verify credits."
    : !input.hostedId
      ? "This production is not online yet."
      : null;
  return {
    marks: input.marks,
    isCredit: (rowId) => credits.has(rowId),
    found,
    canAsk: (rowId) => askBlocked(rowId) === null,
    askBlocked,
    ask: (rowId) => {
      const c = credits.get(rowId);
      if (c && askBlocked(rowId) === null) input.askCredit(c);
    },
    sectionBlocked,
    askSection: (blockId) => {
      if (sectionBlocked === null) input.askSection(blockId);
    },
  };
}

/** "Ada Moss left a note" or "Ada Moss asked for another spelling", when the person answered so. */
export function replyHint(view: CreditVerificationView | null): string | null {
  const a = view?.answer;
  if (!a) return null;
  if (a.note) return `${a.by} left a note`;
  if (a.change) return `${a.by} asked for another spelling`;
  return null;
}

/** The menu's "Read Ada Moss's note" or "Read Ada Moss's answer", when there is a reply to read. */
export function readReplyLabel(view: CreditVerificationView | null): string | null {
  const a = view?.answer;
  if (!a || (!a.note && !a.change)) return null;
  return `Read ${a.by}'s ${a.note ? "note" : "answer"}`;
}

/** The sources' callout: only where the person confirmed the credit as it reads now. */
export function personVerified(view: CreditVerificationView | null): { line: string; comment: string | null } | null {
  if (!view || (view.state !== "verified" && view.state !== "settled")) return null;
  return { line: view.line, comment: view.v.comment };
}
