// Writing the roll to its hosted copy with a compare-and-set on doc_rev: a
// write only lands on the revision this computer last saw, so another
// computer's newer copy is never written over.
import type { Roll } from "../model/roll";
import { wording } from "../shell/wording";
import type { Production } from "../store/productions";
import { backendClient, getSessionOrOffline } from "./client";
import { shareableRoll } from "./contentHash";
import { StaleDocument } from "./errors";
import { loadCloudLink, readCloudLinkRaw, setLinkDocRev, type CloudLink } from "./links";
import { startUploadPictures } from "./pictures";
import { queueCloudWork } from "./queue";

export type PushOutcome = "saved" | "conflict" | "refused" | "skipped";

export const otherAccountMessage = `This roll belongs to another account on ${wording.thisComputer}.`;

type Client = NonNullable<ReturnType<typeof backendClient>>;

// The guarded write: the row's new doc_rev when it landed, null when no row matched.
async function writeDoc(c: Client, link: CloudLink, roll: Roll): Promise<number | null> {
  const { data, error } = await c
    .from("projects")
    .update({ doc: shareableRoll(roll) })
    .eq("id", link.projectId!)
    .eq("doc_rev", link.docRev!)
    .select("doc_rev");
  if (error) throw new Error(error.message);
  const row = (data as { doc_rev: number }[] | null)?.[0];
  return row ? row.doc_rev : null;
}

/** One compare-and-set write of the roll; the answer says whether it landed and why not. */
export async function saveCloudDoc(localId: string, roll: Roll): Promise<PushOutcome> {
  const c = backendClient();
  if (!c) return "skipped";
  const link = await loadCloudLink(localId);
  if (!link) return "skipped";
  const { session } = await getSessionOrOffline();
  if (!session) return "skipped";
  if (typeof link.docRev !== "number") return "conflict";
  let rev: number | null;
  try {
    rev = await writeDoc(c, link, roll);
  } catch {
    return "skipped";
  }
  if (rev === null) {
    // No row: either another computer moved doc_rev on, or the row rules refused the write.
    const { data, error } = await c.from("projects").select("doc_rev").eq("id", link.projectId!).maybeSingle();
    if (error) return "skipped";
    const row = data as { doc_rev: number } | null;
    return row && row.doc_rev !== link.docRev ? "conflict" : "refused";
  }
  await setLinkDocRev(localId, rev);
  startUploadPictures(link.projectId!, roll);
  return "saved";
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
    const rev = await writeDoc(c, current, production.roll);
    if (rev !== null) return rev;
    const stored = retried ? null : await loadCloudLink(production.id);
    if (!stored || stored.docRev === current.docRev) throw new StaleDocument();
    current = stored;
  }
}

/** Refuses a production linked on this computer by another account. */
export async function assertLinkAccount(localId: string, userId: string): Promise<void> {
  const account = (await readCloudLinkRaw(localId))?.account;
  if (account && account !== userId) throw new Error(otherAccountMessage);
}
