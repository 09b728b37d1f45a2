// Named versions of a production's history, mirrored to its hosted copy, and
// brought back when a hosted production is opened on this computer.
import type { Roll } from "../model/roll";

const notBuilt = (): never => {
  throw new Error("not built yet");
};

export async function mirrorRevision(
  _localId: string,
  _revId: string,
  _label: string,
  _savedAt: number,
  _roll: Roll,
): Promise<void> {
  return notBuilt();
}

export async function deleteCloudRevision(_localId: string, _revId: string): Promise<void> {
  return notBuilt();
}

/** How many hosted versions were stored as local revisions. */
export async function importCloudRevisions(_hostedId: string, _localId: string): Promise<number> {
  return notBuilt();
}
