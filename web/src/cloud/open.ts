// Reading hosted productions: the hosted copy of a linked one, opening a
// hosted production on this computer, renaming it, and what the local copies
// of other episodes taught the intake.
import { migrateRoll } from "../model/migrate";
import { blankRoll, newRollConfig, type Roll, type RollConfig } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import { gatherLearned, type Learned } from "../reading/intakeRecords";
import { storeInlinePictures } from "../render/pictures";
import { wording } from "../shell/wording";
import {
  deleteProduction,
  listProductions,
  newDocumentId,
  readProduction,
  saveProduction,
  type Production,
} from "../store/productions";
import { backendClient, currentUserId, getSiteBase, requireClient } from "./client";
import { hasBlocks, importCloudRevisions } from "./history";
import { linkMatches, loadCloudLink, saveCloudLink } from "./links";
import { linkingSettled, singleFlight } from "./online";
import { startDownloadPictures } from "./pictures";

export interface CloudCopy {
  roll: Roll;
  name: string;
  docRev: number;
}

export const notOnlineMessage = "This production is not online.";
export const unreadableCopyMessage = "The cloud copy of this production could not be read.";
export const notAvailableMessage = "That production is not available.";
export const accountChangedMessage = `The account changed on ${wording.thisComputer}.`;
export const notRenamedMessage = "This production could not be renamed online.";

/** What a member who may only review is told: review in the browser. */
export function reviewOnlyMessage(): string {
  let host = getSiteBase();
  try {
    host = new URL(host).hostname;
  } catch {
    // a site base that is no address is shown as it is
  }
  return `Review this production on ${host}.`;
}

interface HostedDoc {
  name: string | null;
  doc: unknown;
  doc_rev: number;
}

// The roll of a hosted doc with its inline pictures stored and the others on their way.
async function rollFromDoc(hostedId: string, doc: unknown): Promise<Roll> {
  const config = (doc as { config?: RollConfig } | null)?.config;
  const roll = await storeInlinePictures(
    hasBlocks(doc) ? migrateRoll(doc) : migrateRoll(blankRoll(config ?? newRollConfig("film"))),
  );
  startDownloadPictures(hostedId, roll);
  return roll;
}

export async function fetchCloudCopy(localId: string): Promise<CloudCopy> {
  const c = backendClient();
  const link = await loadCloudLink(localId);
  if (!c || !link) throw new Error(notOnlineMessage);
  const { data, error } = await c.from("projects").select("name, doc, doc_rev").eq("id", link.projectId!).maybeSingle();
  if (error) throw new Error(error.message);
  const row = data as HostedDoc | null;
  if (!row || !hasBlocks(row.doc)) throw new Error(unreadableCopyMessage);
  return { roll: await rollFromDoc(link.projectId!, row.doc), name: row.name ?? "", docRev: row.doc_rev };
}

// This account's local copies of hosted productions (all linked ones when nobody is signed in).
async function linkedLocals(account: string | null) {
  const out: { id: string; projectId: string; updatedAt: number }[] = [];
  for (const p of await listProductions()) {
    const link = await loadCloudLink(p.id);
    if (link && (account === null || linkMatches(link, link.projectId!, account))) {
      out.push({ id: p.id, projectId: link.projectId!, updatedAt: p.updatedAt });
    }
  }
  return out;
}

const opening = new Map<string, Promise<string>>();

async function openOnce(hostedId: string): Promise<string> {
  // A production just put online is listed before its link is written: wait for the link, not make a copy.
  await linkingSettled();
  const account = await currentUserId();
  if (account) {
    const known = (await linkedLocals(account)).find((l) => l.projectId === hostedId);
    if (known) return known.id;
  }
  const c = requireClient();
  const { data, error } = await c.from("projects").select("id, name, doc, doc_rev").eq("id", hostedId).maybeSingle();
  if (error) throw new Error(error.message);
  const row = data as HostedDoc | null;
  if (!row) throw new Error(notAvailableMessage);
  const role = await c.rpc("my_role", { p_project: hostedId });
  if (role.error || (role.data !== "owner" && role.data !== "editor")) throw new Error(reviewOnlyMessage());
  const production: Production = {
    id: newDocumentId(),
    name: row.name || "Untitled",
    updatedAt: Date.now(),
    roll: await rollFromDoc(hostedId, row.doc),
  };
  await saveProduction(production);
  const now = await currentUserId();
  if (!account || now !== account) {
    await deleteProduction(production.id).catch(() => undefined);
    throw new Error(accountChangedMessage);
  }
  await saveCloudLink(production.id, { projectId: hostedId, docRev: row.doc_rev, account });
  await importCloudRevisions(hostedId, production.id).catch(() => 0);
  return production.id;
}

/** The local id of this account's copy of a hosted production, made when there is none. */
export function openCloudProduction(hostedId: string): Promise<string> {
  return singleFlight(opening, hostedId, () => openOnce(hostedId));
}

// Productions read for their intake, kept while their save time stays the same.
const learnedCache = new Map<string, { updatedAt: number; production: Production }>();

async function readCached(id: string, updatedAt: number): Promise<Production> {
  const hit = learnedCache.get(id);
  if (hit && hit.updatedAt === updatedAt) return hit.production;
  const production = await readProduction(id);
  learnedCache.set(id, { updatedAt, production });
  return production;
}

/** What the intakes of this account's local copies of those episodes taught, older ones first. */
export async function learnedFromEpisodes(hostedIds: readonly string[]): Promise<Learned> {
  const account = await currentUserId();
  const wanted = new Set(hostedIds);
  const sources: { intake: IntakeRecord; roll: Roll; at: number }[] = [];
  if (account) {
    for (const l of await linkedLocals(account)) {
      if (!wanted.has(l.projectId)) continue;
      const p = await readCached(l.id, l.updatedAt).catch(() => null);
      if (p?.roll.intake)
        sources.push({ intake: p.roll.intake as unknown as IntakeRecord, roll: p.roll, at: l.updatedAt });
    }
  }
  sources.sort((a, b) => a.at - b.at);
  return gatherLearned(sources);
}

/** True when the hosted name changed; false when not linked or no cloud. */
export async function renameCloudProduction(localId: string, name: string): Promise<boolean> {
  const c = backendClient();
  const link = c ? await loadCloudLink(localId) : null;
  if (!c || !link) return false;
  const { data, error } = await c
    .from("projects")
    .update({ name: name || "Untitled" })
    .eq("id", link.projectId!)
    .select("id");
  if (error) throw new Error(error.message);
  if (!(data as unknown[] | null)?.length) throw new Error(notRenamedMessage);
  return true;
}
