// The two errors the sync actions stop with. Callers tell them apart by
// `name`, so they survive a trip through a plain `Error` check.
import { wording } from "../shell/wording";

export const staleDocumentMessage = `This production changed on ${wording.anotherComputer}. Get the newer copy before deciding anything here.`;

export const changedWhileReviewingMessage = "Changed in the browser while you were reviewing.";

/** Another computer wrote the hosted copy since this one last read or wrote it. */
export class StaleDocument extends Error {
  constructor() {
    super(staleDocumentMessage);
    this.name = "StaleDocument";
  }
}

/** Browser edits changed between showing them and settling them; `ids` names those edits. */
export class ChangedWhileReviewing extends Error {
  readonly ids: string[];
  constructor(ids: string[]) {
    super(changedWhileReviewingMessage);
    this.name = "ChangedWhileReviewing";
    this.ids = ids;
  }
}

export const isStaleDocument = (e: unknown): e is StaleDocument => e instanceof Error && e.name === "StaleDocument";

/** The text a thrown value shows the user. */
export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (e && typeof e === "object" && typeof (e as { message?: unknown }).message === "string") {
    return (e as { message: string }).message;
  }
  return String(e);
}
