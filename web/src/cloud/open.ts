// Reading hosted productions: the hosted copy of a linked one, opening a
// hosted production on this computer, the home screen's listing, and what the
// local copies of other episodes taught the intake.
import type { Roll } from "../model/roll";
import type { Learned } from "../reading/intakeRecords";

export interface CloudCopy {
  roll: Roll;
  name: string;
  docRev: number;
}

export interface CloudVersionSummary {
  n: number;
  approved_at: string | null;
  approval_requested_at: string | null;
  duration_seconds: number | null;
  approvals: { approver_id: string; status: string }[];
}

/** One hosted production as the home screen lists it; `role` is null when the user is no member. */
export interface CloudProjectRow {
  id: string;
  name: string;
  updated_at: string;
  owner_id: string;
  archived_at: string | null;
  deletion_scheduled_for: string | null;
  episode_number: number | null;
  season: {
    id: string;
    number: number;
    deletion_scheduled_for: string | null;
    series: { name: string } | null;
  } | null;
  versions: CloudVersionSummary[];
  role: string | null;
}

const notBuilt = (): never => {
  throw new Error("not built yet");
};

export async function fetchCloudCopy(_localId: string): Promise<CloudCopy> {
  return notBuilt();
}

/** The local id of this account's copy of a hosted production, made when there is none. */
export function openCloudProduction(_hostedId: string): Promise<string> {
  return notBuilt();
}

export async function listCloudProjects(): Promise<CloudProjectRow[]> {
  return notBuilt();
}

/** Hosted id → local id, for the given local productions that are linked. */
export async function localIdsByCloudId(_localIds: readonly string[]): Promise<Map<string, string>> {
  return notBuilt();
}

export async function learnedFromEpisodes(_hostedIds: readonly string[]): Promise<Learned> {
  return notBuilt();
}

/** True when the hosted name changed; false when not linked or no cloud. */
export async function renameCloudProduction(_localId: string, _name: string): Promise<boolean> {
  return false;
}
