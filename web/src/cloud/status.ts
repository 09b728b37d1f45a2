// The sync state of the open production, as the editor's chip shows it.
import type { Roll } from "../model/roll";

export type CloudState =
  | "local-only"
  | "signed-out"
  | "offline"
  | "stale"
  | "cloud-edits"
  | "unpublished"
  | "up-to-date";

export interface CloudStatus {
  state: CloudState;
  /** Cells with open browser edits that are not held back. */
  pending: number;
  /** Cells whose every open edit is held back. */
  held: number;
  /** The hosted sheet_rev, when read. */
  cloudRev: number | null;
  projectId: string | null;
}

export const localOnlyStatus: CloudStatus = Object.freeze({
  state: "local-only",
  pending: 0,
  held: 0,
  cloudRev: null,
  projectId: null,
}) as CloudStatus;

/** An open browser edit as the state reads it. */
export interface OpenEditCell {
  block_id: string;
  row_id: string | null;
  held_at: string | null;
}

const notBuilt = (): never => {
  throw new Error("not built yet");
};

export async function cloudStatus(_localId: string, _roll: Roll): Promise<CloudStatus> {
  return notBuilt();
}

/** True when another computer wrote the hosted copy, after this computer's own writes settled. */
export async function checkStale(_localId: string): Promise<boolean> {
  return notBuilt();
}

export function countStagedCells(_edits: readonly OpenEditCell[]): { pending: number; held: number } {
  return notBuilt();
}
