// Putting a local production online: inserting its hosted copy, or bringing
// an existing one up to date, and linking the two.
import type { Production } from "../store/productions";

const notBuilt = (): never => {
  throw new Error("not built yet");
};

/** The hosted id; one run per production id at a time (a second call shares the first's promise). */
export function putOnline(_production: Production): Promise<string> {
  return notBuilt();
}

/** Puts a new, copied or imported production online when the cloud is configured; never throws. */
export async function autoPutOnline(_production: Production): Promise<void> {}

/** Links a new local production to an existing hosted one at its current doc_rev. */
export async function linkToCloudProject(_localId: string, _hostedId: string): Promise<void> {
  return notBuilt();
}
