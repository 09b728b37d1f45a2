// The stage's film order and crawl speed, and the shape the legal documents
// must keep: the section counts, unique anchors, the current versions, and
// which paragraphs are set apart.
import { isConspicuous } from "../../cloud/legal/document";
import { legalVersions } from "../../cloud/legal";
import { legalDocuments } from "./legalDocs";
import { crawlSpeed, nextFilmIndex, stageFilms } from "./stageFilms";

describe("the sign-in stage", () => {
  it.each([
    [null, 0],
    ["0", 1],
    ["3", 4],
    ["4", 0],
    ["9", 0],
    ["-1", 0],
    ["1.5", 0],
    ["two", 0],
    ["", 0],
  ])("after a stored %j shows film %i of five", (stored, next) => {
    expect(nextFilmIndex(stored, stageFilms.length)).toBe(next);
  });

  it("rolls at half of 1.603125 times the name size plus 20 px a second; 16 px when the size is unknown", () => {
    expect(crawlSpeed(64)).toBeCloseTo((0.095 * 1080 + 20) / 2, 9);
    expect(crawlSpeed(null)).toBe(crawlSpeed(16));
    expect(crawlSpeed(Number.NaN)).toBe(crawlSpeed(16));
  });

  it("has five films, each with its own look, a lead credit and people in pairs", () => {
    expect(new Set(stageFilms.map((f) => f.look)).size).toBe(5);
    for (const film of stageFilms) {
      expect(film.credits.some((c) => "lead" in c)).toBe(true);
      expect(film.credits.some((c) => "pairs" in c)).toBe(true);
    }
  });
});

describe("the legal documents", () => {
  it.each([
    ["terms", 20, legalVersions.terms],
    ["privacy", 13, legalVersions.privacy],
  ] as const)("%s: %i sections with unique lower-case anchors, version %s, a summary", (slug, count, version) => {
    const doc = legalDocuments[slug];
    expect([doc.slug, doc.version, doc.effective]).toEqual([slug, version, "October 16, 2026"]);
    expect(doc.sections).toHaveLength(count);
    const ids = doc.sections.map((s) => s.id);
    expect(new Set(ids).size).toBe(count);
    for (const id of ids) expect(id).toMatch(/^[a-z][a-z-]*$/);
    expect(doc.summary.length).toBeGreaterThan(2);
  });

  it.each([
    ['THE SERVICE IS PROVIDED "AS IS".', true],
    ["AS FAR AS THE LAW ALLOWS, 12 MONTHS.", true],
    ["The service is provided as is.", false],
    ["12 345", false],
    ["ÉTÉ", true],
  ])("%j is set apart: %s", (text, yes) => {
    expect(isConspicuous(text)).toBe(yes);
  });
});
