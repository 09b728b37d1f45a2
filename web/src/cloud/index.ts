// The hosted service as the rest of the interface sees it. A build without a
// backend key has every cloud feature absent: no client, no session, no links,
// nothing put online; the screens take their no-cloud paths from
// `cloudConfigured`. The client and the session functions fill this module in.
import { useMemo } from "react";
import type { Production } from "../store/productions";
import type { Roll } from "../model/roll";
import { backendPublishableKey } from "./config";

export { backendUrl, backendPublishableKey, logoLibraryBase, siteBase } from "./config";

export const cloudConfigured: boolean = backendPublishableKey !== "";

export const noCloudMessage = "This build has no cloud configured.";

export interface Session {
  access_token: string;
  user: { id: string; email?: string };
}

export interface BackendClient {
  auth: { getSession(): Promise<{ data: { session: Session | null } }> };
}

export function backendClient(): BackendClient | null {
  return null;
}

export function useSession(): { session: Session | null; loading: boolean } {
  return useMemo(() => ({ session: null, loading: false }), []);
}

export async function needsSecondFactor(): Promise<boolean> {
  return false;
}

// Without the service there are no legal documents to agree to in this build,
// so the legal gate is passed.
export async function hasAcceptedLegal(_account: string | null): Promise<boolean> {
  return true;
}

export type { CloudLink } from "./links";
export { linkedEvent, loadCloudLink, readCloudLinkRaw } from "./links";

export async function autoPutOnline(_production: Production): Promise<void> {}

export async function downloadPictures(_projectId: string, _roll: Roll): Promise<number> {
  return 0;
}

export async function linkToCloudProject(_localId: string, _projectId: string): Promise<void> {
  throw new Error(noCloudMessage);
}

export async function renameCloudProduction(_localId: string, _name: string): Promise<boolean> {
  return false;
}

/** Another episode's ending in the same season: its answers, logo files and name. */
export interface SeasonEnding {
  answers: import("../model/ending").EndingAnswers;
  files: Record<string, import("../model/ending").LogoFile>;
  from: string;
}

/** Without the hosted service there are no other episodes to look in. */
export async function findSeasonEnding(_seasonId: string, _productionId: string): Promise<SeasonEnding | null> {
  return null;
}
