// The two documents by their slug, and where each lives on the site.
import { getSiteBase } from "../../cloud";
import type { LegalDocument } from "../../cloud/legal/document";
import { privacyPolicy } from "../../cloud/legal/privacy";
import { termsOfService } from "../../cloud/legal/terms";

export type LegalWhich = "terms" | "privacy";

export const legalDocuments: Record<LegalWhich, LegalDocument> = { terms: termsOfService, privacy: privacyPolicy };

export const siteAddress = (path: string) => `${getSiteBase().replace(/\/$/, "")}${path}`;

/** The site's host and path, as shown in text: the address without its scheme. */
export const withoutScheme = (url: string) => url.replace(/^[a-z]+:\/\//i, "");

export const siteHost = () => withoutScheme(getSiteBase().replace(/\/$/, ""));

export const legalPageUrl = (which: LegalWhich) => siteAddress(`/${which}`);
