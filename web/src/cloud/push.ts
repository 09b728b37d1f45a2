// Writing the roll to its hosted copy with a compare-and-set on doc_rev: a
// write only lands on the revision this computer last saw, so another
// computer's newer copy is never written over.
import type { Roll } from "../model/roll";
import { wording } from "../shell/wording";
import type { Production } from "../store/productions";
import { backendClient, getSessionOrOffline } from "./client";
import { canonicalHash, shareableRoll } from "./contentHash";
import { StaleDocument } from "./errors";
import { loadCloudLink, readCloudLinkRaw, updateCloudLink, type CloudLink } from "./links";
import { startUploadPictures } from "./pictures";
import { queueCloudWork } from "./queue";

export type PushOutcome = "saved" | "conflict" | "refused" | "skipped";

export const otherAccountMessage = `This roll belongs to another account on ${wording.thisComputer}.`;

type Client = NonNullable<ReturnType<typeof backendClient>>;

// The guarded write: the row's new doc_rev when it landed, null when no row matched.
// The link notes the push first, so that a push whose answer was lost (the
// application killed, the network gone) is known for this computer's own.
async function writeDoc(c: Client, localId: string, link: CloudLink, roll: Roll): Promise<number | null> {
  const doc = shareableRoll(roll);
  await updateCloudLink(localId, { pushing: { from: link.docRev!, hash: await canonicalHash(doc) } });
  const { data, error } = await c
    .from("projects")
    .update({ doc })
    .eq("id", link.projectId!)
    .eq("doc_rev", link.docRev!)
    .select("doc_rev");
  if (error) throw new Error(error.message);
  const row = (data as { doc_rev: number }[] | null)?.[0];
  if (row) await updateCloudLink(localId, { docRev: row.doc_rev, pushing: undefined });
  return row ? row.doc_rev : null;
}

/**
 * The link moved on to the hosted doc_rev when the hosted doc is the one this
 * computer's last unanswered push sent from the link's doc_rev; else null.
 */
export async function adoptLostPush(c: Client, localId: string, link: CloudLink): Promise<CloudLink | null> {
  const pushing = link.pushing;
  if (!pushing || pushing.from !== link.docRev) return null;
  const { data, error } = await c.from("projects").select("doc, doc_rev").eq("id", link.projectId!).maybeSingle();
  const row = data as { doc: unknown; doc_rev: number } | null;
  if (error || !row || (await canonicalHash(row.doc)) !== pushing.hash) return null;
  return updateCloudLink(localId, { docRev: row.doc_rev, pushing: undefined });
}

/** One compare-and-set write of the roll; the answer says whether it landed and why not. */
export async function saveCloudDoc(localId: string, roll: Roll): Promise<PushOutcome> {
  const c = backendClient();
  if (!c) return "skipped";
  const stored = await loadCloudLink(localId);
  if (!stored) return "skipped";
  let link: CloudLink = stored;
  const { session } = await getSessionOrOffline();
  if (!session) return "skipped";
  if (typeof link.docRev !== "number") return "conflict";
  for (let retried = false; ; retried = true) {
    let rev: number | null;
    try {
      rev = await writeDoc(c, localId, link, roll);
    } catch {
      return "skipped";
    }
    if (rev !== null) {
      startUploadPictures(link.projectId!, roll);
      return "saved";
    }
    // No row: another computer moved doc_rev on, this computer's own lost push did, or the row rules refused.
    const { data, error } = await c.from("projects").select("doc_rev").eq("id", link.projectId!).maybeSingle();
    if (error) return "skipped";
    const row = data as { doc_rev: number } | null;
    if (!row || row.doc_rev === link.docRev) return "refused";
    const adopted: CloudLink | null = retried
      ? null
      : await adoptLostPush(c, localId, (await loadCloudLink(localId)) ?? link);
    if (!adopted) return "conflict";
    link = adopted;
  }
}

/** `saveCloudDoc` behind the production's earlier cloud writes. */
export function pushRollToCloud(localId: string, roll: Roll): Promise<PushOutcome> {
  return queueCloudWork(localId, () => saveCloudDoc(localId, roll));
}

/**
 * The write a user's action makes: the new doc_rev, or `StaleDocument` when
 * another computer wrote. When this computer's own push moved the stored link
 * on meanwhile, it tries once more from there.
 */
export async function pushDocChecked(production: Production, link: CloudLink): Promise<number> {
  const c = backendClient();
  if (!c) throw new Error("This build has no cloud configured.");
  for (let current = link, retried = false; ; retried = true) {
    if (typeof current.docRev !== "number") throw new StaleDocument();
    const rev = await writeDoc(c, production.id, current, production.roll);
    if (rev !== null) return rev;
    if (retried) throw new StaleDocument();
    const stored = await loadCloudLink(production.id);
    const moved =
      stored && stored.docRev !== current.docRev ? stored : await adoptLostPush(c, production.id, stored ?? current);
    if (!moved) throw new StaleDocument();
    current = moved;
  }
}

/** Refuses a production linked on this computer by another account. */
export async function assertLinkAccount(localId: string, userId: string): Promise<void> {
  const account = (await readCloudLinkRaw(localId))?.account;
  if (account && account !== userId) throw new Error(otherAccountMessage);
}
