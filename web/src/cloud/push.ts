// Writing the roll to its hosted copy with a compare-and-set on doc_rev: a
// write only lands on the revision this computer last saw, so another
// computer's newer copy is never written over.
import type { Roll } from "../model/roll";
import type { Production } from "../store/productions";
import type { CloudLink } from "./links";

export type PushOutcome = "saved" | "conflict" | "refused" | "skipped";

const notBuilt = (): never => {
  throw new Error("not built yet");
};

/** One compare-and-set write of the roll; the answer says whether it landed and why not. */
export async function saveCloudDoc(_localId: string, _roll: Roll): Promise<PushOutcome> {
  return notBuilt();
}

/** `saveCloudDoc` behind the production's earlier cloud writes. */
export async function pushRollToCloud(_localId: string, _roll: Roll): Promise<PushOutcome> {
  return notBuilt();
}

/** The write a user's action makes: the new doc_rev, or `StaleDocument` when another computer wrote. */
export async function pushDocChecked(_production: Production, _link: CloudLink): Promise<number> {
  return notBuilt();
}

/** Refuses a production linked on this computer by another account. */
export async function assertLinkAccount(_localId: string, _userId: string): Promise<void> {
  return notBuilt();
}
