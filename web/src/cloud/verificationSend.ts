// One Send of the section dialog: which rows go now and which wait, two asks
// in flight at a time, and the texts the dialog shows before, during and after.
import { isEmailLike, splitByAddress } from "./verificationCredits";
import { verifyLimits, type VerificationRequest } from "./verification";

export interface AskItem {
  blockId: string;
  rowId: string;
  name: string;
  role: string;
  email: string;
}

export type AskResult =
  | { item: AskItem; outcome: "sent" }
  | { item: AskItem; outcome: "unsent"; url: string }
  | { item: AskItem; outcome: "failed"; message: string };

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** Distinct e-mail-like addresses among the ticked rows. */
export function distinctAddresses(items: readonly { email: string }[]): number {
  return new Set(items.map((i) => i.email.trim().toLowerCase()).filter(isEmailLike)).size;
}

export function sendButtonLabel(people: number, progress: { done: number; total: number } | null): string {
  if (progress) return `Sending ${progress.done} of ${progress.total}`;
  if (people === 0) return "Send";
  const n = Math.min(people, verifyLimits.perSend);
  return `Send to ${n} ${n === 1 ? "person" : "people"}`;
}

export const overLimitText =
  "A production can ask 300 people a day. This Send asks the first 300; the rest wait for tomorrow.";

/**
 * Sends one ask per address, the first 300 now, two at a time; the rest wait.
 * Every failure is kept per row: nothing retries by itself.
 */
export async function sendAsks(
  items: readonly AskItem[],
  common: { projectId: string; replyBy: string | null; note: string },
  send: (body: VerificationRequest) => Promise<{ mailed: boolean; url: string }>,
  progress: (done: number, total: number) => void = () => {},
): Promise<{ results: AskResult[]; waiting: number }> {
  const { send: first, later } = splitByAddress(items);
  const now = first.slice(0, verifyLimits.perSend);
  const waiting = first.length - now.length + later.length;
  const note = common.note.trim() || null;
  const results: AskResult[] = new Array(now.length);
  let next = 0;
  let done = 0;
  progress(0, now.length);
  async function worker() {
    while (next < now.length) {
      const i = next++;
      const item = now[i];
      try {
        const answer = await send({ projectId: common.projectId, ...item, replyBy: common.replyBy, note });
        results[i] = answer.mailed ? { item, outcome: "sent" } : { item, outcome: "unsent", url: answer.url };
      } catch (e) {
        results[i] = { item, outcome: "failed", message: e instanceof Error ? e.message : String(e) };
      }
      progress(++done, now.length);
    }
  }
  await Promise.all(Array.from({ length: verifyLimits.inFlight }, worker));
  return { results, waiting };
}

export function sentHeadline(results: readonly AskResult[]): string {
  const sent = results.filter((r) => r.outcome === "sent").length;
  return sent === 0 ? "Nothing was sent" : `Sent to ${plural(sent, "person", "people")}`;
}

export const unsentText = "The email did not go. Send them this link yourself:";

export function waitingText(waiting: number): string {
  const head =
    waiting === 1
      ? "1 credit shares an address with another and waits"
      : `${waiting} credits share an address with another and wait`;
  return `${head} for the next Send. Nobody gets two emails at once.`;
}

export function contactsFoundText(hit: number, asked: number): string {
  return hit > 0 ? `Found ${hit} of ${asked} in Contacts.` : `None of ${plural(asked, "name", "names")} in Contacts.`;
}

export function contactsHoverText(withoutAddress: number): string {
  return withoutAddress > 0
    ? `Look up ${plural(withoutAddress, "name", "names")} with no address`
    : "Everyone here has an address";
}
