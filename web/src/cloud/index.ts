// The hosted service as the rest of the interface sees it. A build without a
// backend key has every cloud feature absent: no client, no session, no links,
// nothing put online; the screens take their no-cloud paths from
// `cloudConfigured`.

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
export { useAccount, useSession } from "./session";

export type { CloudLink } from "./links";
export { linkedEvent, loadCloudLink, readCloudLinkRaw, setLinkDocRev, updateCloudLink } from "./links";

export { canonicalJson, rollContentHash, shareableRoll } from "./contentHash";
export {
  ChangedWhileReviewing,
  changedWhileReviewingMessage,
  errorText,
  isStaleDocument,
  StaleDocument,
  staleDocumentMessage,
} from "./errors";
export { queueCloudWork, waitCloudQueue } from "./queue";
export { assertLinkAccount, pushDocChecked, pushRollToCloud, saveCloudDoc, type PushOutcome } from "./push";
export { autoPutOnline, linkToCloudProject, putOnline } from "./online";
export {
  fetchCloudCopy,
  learnedFromEpisodes,
  openCloudProduction,
  renameCloudProduction,
  reviewOnlyMessage,
  type CloudCopy,
} from "./open";
export {
  listCloudProjects,
  localIdsByCloudId,
  pendingCounts,
  projectsGone,
  type CloudProjectRow,
  type CloudVersionSummary,
} from "./listing";
export { deleteCloudRevision, importCloudRevisions, mirrorRevision } from "./history";
export { keepLocalExtras, keepLocalIntake } from "./keep";
export { downloadPictures, picturesArrivedEvent, uploadPictures } from "./pictures";
export {
  checkStale,
  cloudStatus,
  countStagedCells,
  localOnlyStatus,
  type CloudState,
  type CloudStatus,
  type OpenEditCell,
} from "./status";
export {
  episodesWithName,
  findNameInDoc,
  fixNameInEpisodes,
  pickNameChange,
  rememberNameChanges,
  rollRowNames,
  type EpisodeRef,
  type EpisodeWithName,
  type NameMatch,
  type OpenEdit,
} from "./episodes";

export { findSeasonEnding, type SeasonEnding } from "./seasonEnding";

// Review versions and the browser's staged edits.
export {
  authorNames,
  fetchStagedEdits,
  previewBrowserEdits,
  projectSources,
  settleBrowserEdits,
  unsettleBrowserEdits,
  type BrowserEditsPreview,
  type SettledEdits,
} from "./browserEdits";
export { publishReviewVersion, type PublishProgress, type Published } from "./publish";
export { approvedVersionDrift, nextVersionNumber, type VersionDrift } from "./versions";
export { mergeStagedEdits, type StagedEditOutcome, type StagedMerge } from "./stagedMerge";
export {
  acceptButtonLabel,
  applyStagedEdit,
  canMoveRowsBetween,
  expandHolds,
  isEndingEdit,
  moveTargetsFor,
  orderStagedEdits,
  parseEndingAnswers,
  type StagedEdit,
} from "./stagedEdits";
export { useBrowserEdits, type BrowserEdits, type LastPull } from "./useBrowserEdits";

// Credit verification and source clips.
export {
  canAskAgain,
  localDateText,
  replyByRange,
  shortDate,
  showsVerifyMark,
  toCreditVerification,
  verificationStateFor,
  verifyAnswer,
  verifyButton,
  verifyButtonLabel,
  verifyStatusLine,
  type CreditVerification,
  type FoundVerification,
  type VerificationState,
  type VerificationStatus,
  type VerifiedCredit,
  type VerifyAnswer,
  type VerifyContext,
} from "./verificationState";
export {
  askableCredits,
  isEmailLike,
  splitByAddress,
  verifiableCredits,
  type AskableCredit,
  type HeldBack,
  type VerifiableCredit,
} from "./verificationCredits";
export {
  contactsLookup,
  fetchCreditVerifications,
  sendVerification,
  useCreditVerifications,
  verifyLimits,
  type ContactsAccess,
  type ContactsLookup,
  type VerificationRequest,
} from "./verification";
export {
  contactsFoundText,
  contactsHoverText,
  distinctAddresses,
  overLimitText,
  sendAsks,
  sendButtonLabel,
  sentHeadline,
  unsentText,
  waitingText,
  type AskItem,
  type AskResult,
} from "./verificationSend";
export {
  clipBucket,
  clipId,
  clipRegion,
  clipUploader,
  clipUrls,
  makeSourceClips,
  type ClipContext,
  type ClipRequest,
  type MadeClip,
} from "./sourceClips";

// Series, seasons and episodes.
export {
  addEpisode,
  addEpisodeBlocked,
  byEpisodeNumber,
  cancelProductionDeletion,
  cancelSeasonDeletion,
  episodeDisplayName,
  episodeNumberProblem,
  lastSeasonEpisode,
  leaveProduction,
  nextEpisodeNumber,
  productionDeletionFacts,
  rememberSeasonEpisode,
  renameSeries,
  requestProductionDeletion,
  requestSeasonDeletion,
  seasonDeletionFacts,
  seasonOfProject,
  seasonSummary,
  type DeletionFacts,
  type EpisodeOptions,
  type EpisodeWhere,
  type SeasonEpisode,
  type SeasonSummary,
} from "./seasons";

export {
  createSeason,
  isSeasonSetupError,
  listMySeries,
  SeasonSetupError,
  startFurtherEpisode,
  type CreatedSeason,
  type CreateSeasonRequest,
  type SeriesEntry,
} from "./seasonSetup";
