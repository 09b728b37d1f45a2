// Cloud links: which hosted production a local one is linked to, kept by the
// host as one JSON file per local production. An unreadable link counts as
// not linked. `account` names who linked it on this computer.
import { invoke } from "../shell/invoke";

export interface CloudLink {
  projectId?: string;
  docRev?: number;
  account?: string;
  appliedRev?: number;
  lastVersion?: number;
  lastHash?: string;
  publishedAt?: number;
  pendingOnline?: boolean;
  /** A push under way: the doc_rev it started from and the content hash of the doc it sends. */
  pushing?: { from: number; hash: string };
}

/** The signed-in user's id, or null; the session functions supply it. */
export type UserSource = () => Promise<string | null>;

const nobody: UserSource = async () => null;

/** Sent on the window when a production has just been put online; the detail is its local id. */
export const linkedEvent = "orvane:linked";

export function announceLinked(localId: string): void {
  window.dispatchEvent(new CustomEvent<string>(linkedEvent, { detail: localId }));
}

export async function readCloudLinkRaw(localId: string): Promise<CloudLink | null> {
  try {
    const text = await invoke<string | null>("read_cloud_link", { projectId: localId });
    if (text == null) return null;
    const value = JSON.parse(text) as unknown;
    return value && typeof value === "object" && !Array.isArray(value) ? (value as CloudLink) : null;
  } catch {
    return null;
  }
}

export async function loadCloudLink(localId: string): Promise<CloudLink | null> {
  const link = await readCloudLinkRaw(localId);
  return link?.projectId ? link : null;
}

async function writeLink(localId: string, link: CloudLink): Promise<void> {
  await invoke<null>("write_cloud_link", { projectId: localId, json: JSON.stringify(link) });
}

// The record's own account, else the stored one, else the signed-in user's.
async function accountFor(localId: string, given: string | undefined, currentUser: UserSource) {
  if (given) return given;
  return (await readCloudLinkRaw(localId))?.account || (await currentUser()) || undefined;
}

export async function saveCloudLink(localId: string, link: CloudLink, currentUser: UserSource = nobody): Promise<void> {
  const { account: _given, ...rest } = link;
  const account = await accountFor(localId, link.account, currentUser);
  await writeLink(localId, account ? { ...rest, account } : rest);
}

/** Merges fields over a linked production's record; null when it is not linked. */
export async function updateCloudLink(localId: string, fields: Partial<CloudLink>): Promise<CloudLink | null> {
  const stored = await loadCloudLink(localId);
  if (!stored) return null;
  const merged = { ...stored, ...fields };
  await writeLink(localId, merged);
  return merged;
}

export async function stampLinkAccount(localId: string, account: string): Promise<void> {
  await writeLink(localId, { ...((await readCloudLinkRaw(localId)) ?? {}), account });
}

/** A new record asking for the production to be put online as soon as possible. */
export async function markPendingOnline(localId: string, currentUser: UserSource = nobody): Promise<void> {
  const account = await accountFor(localId, undefined, currentUser);
  await writeLink(localId, account ? { pendingOnline: true, account } : { pendingOnline: true });
}

export async function setLinkDocRev(localId: string, docRev: number): Promise<CloudLink | null> {
  return updateCloudLink(localId, { docRev });
}

export function linkMatches(link: CloudLink | null, hostedId: string, account: string | null): boolean {
  return !!account && !!link && link.projectId === hostedId && link.account === account;
}
