// The shape of a legal document as the application carries it: versioned,
// with a short summary and sections that a table of contents links to.
import { legalEffective, legalVersions } from "../legal";

export type LegalBlock = string | { h: string } | { list: string[] } | { table: { head: string[]; rows: string[][] } };

export interface LegalSection {
  id: string;
  title: string;
  blocks: LegalBlock[];
}

export interface LegalDocument {
  slug: "terms" | "privacy";
  title: string;
  version: string;
  effective: string;
  summary: string[];
  sections: LegalSection[];
}

export const documentDate = legalEffective;
export { legalVersions };

/** Written wholly in capitals (a capital letter and no lower-case one): set apart as the law asks. */
export function isConspicuous(text: string): boolean {
  return /\p{Lu}/u.test(text) && !/\p{Ll}/u.test(text);
}
