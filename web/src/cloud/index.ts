// The hosted service as the rest of the interface sees it. A build without a
// backend key has every cloud feature absent: no client, no session, no links,
// nothing put online; the screens take their no-cloud paths from
// `cloudConfigured`.
import type { Production } from "../store/productions";
import type { Roll } from "../model/roll";
import { noCloudMessage } from "./client";

export { backendUrl, backendPublishableKey, logoLibraryBase, siteBase } from "./config";
export {
  backendClient,
  cloudConfigured,
  currentUserId,
  fetchAllPages,
  getSessionOrOffline,
  getSiteBase,
  noCloudMessage,
  notifySite,
  openUrl,
  readStoredSession,
  removeStoredSession,
  revealItemInDir,
  type Session,
  type SiteNotice,
} from "./client";
export {
  accountProfile,
  googleSignIn,
  isNewAccount,
  needsSecondFactor,
  optInNewsletter,
  passwordMinLength,
  passwordSignIn,
  passwordSignUp,
  sendSignInCode,
  signOutAccount,
  verifiedTotpFactor,
  verifySignInCode,
  verifyTotpCode,
  type AccountProfile,
} from "./auth";
export {
  hasAcceptedLegal,
  legalEffective,
  legalVersions,
  recordLegalAcceptance,
  reportLegalAcceptance,
  setPendingAcceptance,
} from "./legal";
export { useSession } from "./session";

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
