// What a credit's verification asks say about it: the records as read from the
// hosted service, the state each credit derives from them, and the texts, dates
// and buttons the editor and the sheet show beside the credit.

export type VerificationStatus = "waiting" | "verified" | "corrected" | "not_them";

export interface CreditVerification {
  id: string;
  projectId: string;
  seasonId: string | null;
  blockId: string;
  rowId: string | null;
  email: string | null;
  askedName: string;
  askedRole: string;
  replyBy: string | null;
  expiresAt: string;
  status: VerificationStatus;
  answeredName: string | null;
  comment: string | null;
  answeredAt: string | null;
  askedBy: string | null;
  askedByName: string | null;
  askedAt: string;
}

export type VerificationState =
  "waiting" | "overdue" | "expired" | "verified" | "settled" | "changed" | "corrected" | "not_them";

/** A credit as the verification lookup sees it; `projectId` is the hosted production. */
export interface VerifiedCredit {
  projectId: string;
  blockId: string;
  rowId: string;
  name: string;
  role: string;
}

export interface FoundVerification {
  v: CreditVerification;
  state: VerificationState;
}

const text = (v: unknown): string => (typeof v === "string" ? v : "");
const textOrNull = (v: unknown): string | null => (typeof v === "string" ? v : null);
const statuses: readonly VerificationStatus[] = ["waiting", "verified", "corrected", "not_them"];

/** One row of the hosted listing, field by field. */
export function toCreditVerification(row: Record<string, unknown>): CreditVerification {
  const status = statuses.find((s) => s === row.status) ?? "waiting";
  return {
    id: text(row.id),
    projectId: text(row.project_id),
    seasonId: textOrNull(row.season_id),
    blockId: text(row.block_id),
    rowId: textOrNull(row.row_id),
    email: textOrNull(row.email),
    askedName: text(row.asked_name),
    askedRole: text(row.asked_role),
    replyBy: textOrNull(row.reply_by),
    expiresAt: text(row.expires_at),
    status,
    answeredName: textOrNull(row.answered_name),
    comment: textOrNull(row.comment),
    answeredAt: textOrNull(row.answered_at),
    askedBy: textOrNull(row.asked_by),
    askedByName: textOrNull(row.asked_by_name),
    askedAt: text(row.asked_at),
  };
}

/** Names and roles match trimmed and ignoring letter case. */
export const same = (a: string | null | undefined, b: string | null | undefined) =>
  (a ?? "").trim().toLowerCase() === (b ?? "").trim().toLowerCase();

const pad = (n: number) => String(n).padStart(2, "0");

/** The date as "yyyy-mm-dd" in local time. */
export function localDateText(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export function verificationStateFor(
  list: readonly CreditVerification[],
  credit: VerifiedCredit,
  now: Date,
): FoundVerification | null {
  const v = list.find(
    (x) =>
      (x.projectId === credit.projectId && x.blockId === credit.blockId && x.rowId === credit.rowId) ||
      (x.projectId !== credit.projectId &&
        x.seasonId !== null &&
        same(x.askedRole, credit.role) &&
        same(x.askedName, credit.name)) ||
      (x.status === "corrected" && x.answeredName !== null && same(x.answeredName, credit.name)),
  );
  if (!v) return null;
  return { v, state: stateOf(v, credit.name, now) };
}

function stateOf(v: CreditVerification, name: string, now: Date): VerificationState {
  switch (v.status) {
    case "waiting":
      if (Date.parse(v.expiresAt) < now.getTime()) return "expired";
      if (v.replyBy && v.replyBy < localDateText(now)) return "overdue";
      return "waiting";
    case "not_them":
      return "not_them";
    case "verified":
      return same(v.askedName, name) ? "verified" : "changed";
    case "corrected":
      if (v.answeredName !== null && same(v.answeredName, name)) return "settled";
      return same(v.askedName, name) ? "corrected" : "changed";
  }
}

const marked: ReadonlySet<VerificationState> = new Set(["waiting", "overdue", "verified", "settled", "corrected"]);

export const showsVerifyMark = (state: VerificationState): boolean => marked.has(state);

export const canAskAgain = (state: VerificationState): boolean => state !== "verified" && state !== "settled";

export function verifyButtonLabel(state: VerificationState | null): string {
  if (state === "verified" || state === "settled") return "Verified";
  if (state === "waiting" || state === "overdue" || state === "corrected") return "Verify again";
  return "Verify";
}

/** "Mar 4": a bare date is read at local noon, so no time zone moves it to another day. */
export function shortDate(text: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  const date = m ? new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12) : new Date(text);
  if (Number.isNaN(date.getTime())) return "";
  return date.toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

export function verifyStatusLine(found: FoundVerification): string {
  const { v, state } = found;
  const asked = shortDate(v.askedAt);
  const answered = shortDate(v.answeredAt ?? "");
  const answeredName = v.answeredName ?? "";
  switch (state) {
    case "waiting":
      return `Waiting on ${v.email ?? "them"} since ${asked}${v.replyBy ? `, reply by ${shortDate(v.replyBy)}` : ""}`;
    case "overdue":
      return `No answer yet. Reply by ${shortDate(v.replyBy ?? "")} has passed`;
    case "expired":
      return `No answer. The link sent ${asked} has expired`;
    case "verified":
      return `Verified by ${v.askedName}, ${answered}`;
    case "corrected":
      return `They asked for "${answeredName}", ${answered}`;
    case "settled":
      return `Verified by ${answeredName}, who fixed the spelling, ${answered}`;
    case "changed":
      return v.status === "corrected"
        ? `They asked for "${answeredName}" in place of "${v.askedName}", ${answered}`
        : `Verified as "${v.askedName}" before the name was changed`;
    case "not_them":
      return `${v.email ?? "The address asked"} said this is not them`;
  }
}

export interface VerifyAnswer {
  note: string | null;
  answeredAt: string | null;
  by: string;
  verdict: string;
  change: { from: string; to: string } | null;
  unmade: boolean;
}

/** The person's answer as the pop-over shows it; none while the ask waits. */
export function verifyAnswer(found: FoundVerification): VerifyAnswer | null {
  const { v, state } = found;
  const base = { note: v.comment?.trim() || null, answeredAt: v.answeredAt, change: null, unmade: false };
  switch (v.status) {
    case "waiting":
      return null;
    case "verified":
      return {
        ...base,
        by: v.askedName,
        verdict: state === "changed" ? "Confirmed before the name was changed" : "Confirmed",
      };
    case "not_them":
      return { ...base, by: v.email ?? "The address asked", verdict: "Said this is not them" };
    case "corrected": {
      const verdict =
        state === "settled"
          ? "Asked for a change, now made"
          : state === "changed"
            ? "Asked for a change to an earlier name"
            : "Asked for a change";
      return {
        ...base,
        by: v.answeredName || v.askedName,
        verdict,
        change: v.answeredName ? { from: v.askedName, to: v.answeredName } : null,
        unmade: state === "changed" && !!v.answeredName,
      };
    }
  }
}

const dayMs = 86_400_000;
const replyWindowMs = 30 * dayMs;

/**
 * The answer-by dates a user may pick. The earliest is the later of today in
 * UTC and today here, so the site never sees a date that has already passed.
 */
export function replyByRange(now: Date): { min: string; max: string } {
  const utc = now.toISOString().slice(0, 10);
  const local = localDateText(now);
  const [early, late] = utc < local ? [utc, local] : [local, utc];
  return { min: late, max: new Date(Date.parse(`${early}T00:00:00Z`) + replyWindowMs).toISOString().slice(0, 10) };
}

/** What the editor knows to draw a row's verify button: each row's verification and how to ask. */
export interface VerifyContext {
  found(rowId: string): FoundVerification | null;
  onVerify(rowId: string): void;
}

export interface VerifyButton {
  status: VerificationState | null;
  label: string;
  enabled: boolean;
  onVerify: () => void;
}

/** The row's verify button, or null where verification is not offered. */
export function verifyButton(verify: VerifyContext | null, rowId: string): VerifyButton | null {
  if (!verify) return null;
  const status = verify.found(rowId)?.state ?? null;
  return {
    status,
    label: verifyButtonLabel(status),
    enabled: status === null || canAskAgain(status),
    onVerify: () => verify.onVerify(rowId),
  };
}
