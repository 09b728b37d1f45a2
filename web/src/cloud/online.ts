// Putting a local production online: inserting its hosted copy, or bringing
// an existing one up to date, and linking the two.
import type { Production } from "../store/productions";
import { backendClient, currentUserId, getSessionOrOffline, noCloudMessage, requireClient } from "./client";
import { shareableRoll } from "./contentHash";
import { announceLinked, loadCloudLink, markPendingOnline, saveCloudLink, setLinkDocRev } from "./links";
import { startUploadPictures } from "./pictures";
import { assertLinkAccount, pushDocChecked } from "./push";
import { queueCloudWork } from "./queue";

export const signInToPutOnlineMessage = "Sign in to put a production online.";

const running = new Map<string, Promise<string>>();
const autoRunning = new Set<string>();

/** One shared run per key while it lasts. */
export function singleFlight<T>(runs: Map<string, Promise<T>>, key: string, work: () => Promise<T>): Promise<T> {
  const now = runs.get(key);
  if (now) return now;
  const run = work().finally(() => runs.delete(key));
  runs.set(key, run);
  return run;
}

async function putOnlineOnce(production: Production): Promise<string> {
  const c = backendClient();
  if (!c) throw new Error(noCloudMessage);
  const { session } = await getSessionOrOffline();
  if (!session) throw new Error(signInToPutOnlineMessage);
  const user = session.user.id;
  await assertLinkAccount(production.id, user);
  const link = await loadCloudLink(production.id);
  if (link) {
    await queueCloudWork(production.id, async () => {
      const rev = await pushDocChecked(production, (await loadCloudLink(production.id)) ?? link);
      await setLinkDocRev(production.id, rev);
    });
    startUploadPictures(link.projectId!, production.roll);
    return link.projectId!;
  }
  const { data, error } = await c
    .from("projects")
    .insert({ owner_id: user, name: production.name || "Untitled", doc: shareableRoll(production.roll) })
    .select("id, doc_rev")
    .single();
  if (error) throw new Error(error.message);
  const row = data as { id: string; doc_rev: number };
  await saveCloudLink(production.id, { projectId: row.id, docRev: row.doc_rev, account: user });
  startUploadPictures(row.id, production.roll);
  return row.id;
}

// Work that makes a hosted production before its local copy is linked to it.
const linking = new Set<Promise<unknown>>();

/** Marks `work` as linking a new hosted production, so nobody brings that production in meanwhile. */
export function whileLinking<T>(work: Promise<T>): Promise<T> {
  linking.add(work);
  work.then(
    () => linking.delete(work),
    () => linking.delete(work),
  );
  return work;
}

/** Resolves once no hosted production is waiting for its local link. */
export async function linkingSettled(): Promise<void> {
  while (linking.size > 0) await Promise.allSettled([...linking]);
}

/** The hosted id; one run per production id at a time (a second call shares the first's promise). */
export function putOnline(production: Production): Promise<string> {
  return singleFlight(running, production.id, () => whileLinking(putOnlineOnce(production)));
}

/** Puts a new, copied or imported production online when the cloud is configured; never throws. */
export async function autoPutOnline(production: Production): Promise<void> {
  if (!backendClient() || autoRunning.has(production.id)) return;
  autoRunning.add(production.id);
  try {
    if (await loadCloudLink(production.id)) return;
    await putOnline(production);
    announceLinked(production.id);
  } catch {
    // Tried again at the next start or sign-in.
    try {
      if (!(await loadCloudLink(production.id))) await markPendingOnline(production.id, currentUserId);
    } catch {
      // the link store itself failed: nothing more to keep
    }
  } finally {
    autoRunning.delete(production.id);
  }
}

/** Links a new local production to an existing hosted one at its current doc_rev. */
export async function linkToCloudProject(localId: string, hostedId: string): Promise<void> {
  if (!backendClient()) return;
  const { data, error } = await requireClient().from("projects").select("doc_rev").eq("id", hostedId).maybeSingle();
  if (error) throw new Error(error.message);
  if (!data) throw new Error("That production is not available.");
  await saveCloudLink(localId, { projectId: hostedId, docRev: (data as { doc_rev: number }).doc_rev }, currentUserId);
}
