// Building the end of a roll from the Finish-the-roll answers: the pre-crawl
// incentive cards, the places, vendors, unions, rating and legal text. Ending
// sections the user changed by hand are told apart by a fingerprint taken when
// they were made, and survive a rebuild in their place.
import { newId } from "./ids";
import {
  chosenVendorNeeds,
  endingNeeds,
  endingState,
  helpedPlaces,
  humaneNeed,
  iatseNeed,
  joinPlaces,
  legalParagraphs,
  mpaNeed,
  placeLine,
  placeNeed,
  sagNeed,
  type EndingAnswers,
  type EndingState,
  type LogoFile,
  type LogoNeed,
} from "./ending";
import { logoEntry, logosForNeed } from "./logoCatalogue";
import { logoGridSlots } from "./logos";
import type { Block, CardSettings, LogoBlock, Roll, SplitSettings, TextBlock } from "./roll";
import { disclaimerLines, episodeDisclaimerLines, rightsLinePlaceholder } from "./templates";
import { blockGroups, groupCardBlock, prefersCards } from "./splits";
import { canonicalValue } from "./sameJson";

export type EndingFiles = Record<string, LogoFile>;

export interface EndingLayout {
  pre: Block[];
  tail: Block[];
  splits: Record<string, SplitSettings>;
  cells: Record<string, string[]>;
  slots: Record<string, string>;
}

// ---------------------------------------------------------------- fingerprints

/** The block's JSON without its id and, for logo blocks, without the logos themselves. */
export function blockFingerprint(block: Block): string {
  const { id: _id, ...rest } = block as Block & Record<string, unknown>;
  if (block.type === "logo") {
    delete (rest as Record<string, unknown>).logos;
    delete (rest as Record<string, unknown>).slotNames;
  }
  return JSON.stringify(canonicalValue(rest));
}

export function editedEndingBlocks(roll: Roll): string[] {
  const state = endingState(roll);
  if (!state) return [];
  const ids = new Set(state.blocks);
  return roll.blocks
    .filter(
      (b) =>
        ids.has(b.id) &&
        state.slots[b.id] !== "legal" &&
        state.made[b.id] !== undefined &&
        blockFingerprint(b) !== state.made[b.id],
    )
    .map((b) => b.id);
}

// ---------------------------------------------------------------- files and status

export function endingLogoFiles(roll: Roll): EndingFiles {
  const state = endingState(roll);
  const files: EndingFiles = {};
  if (!state) return files;
  for (const b of roll.blocks) {
    const keys = state.cells[b.id];
    if (b.type !== "logo" || !keys) continue;
    logoGridSlots(b.logos, b.columns, b.gridRows, b.cells).forEach((logo, i) => {
      if (!logo || keys[i] === undefined || files[keys[i]]) return;
      const { id: _id, slot: _slot, ...file } = logo;
      files[keys[i]] = file;
    });
  }
  return files;
}

export function endingStatus(roll: Roll): { built: boolean; missing: number } {
  const state = endingState(roll);
  if (!state || !roll.blocks.some((b) => state.blocks.includes(b.id))) return { built: false, missing: 0 };
  const files = endingLogoFiles(roll);
  return { built: true, missing: endingNeeds(state.answers).filter((n) => !files[n.key]).length };
}

// ---------------------------------------------------------------- layout

function isCardsRoll(roll: Pick<Roll, "blocks" | "fitTo">): boolean {
  const groups = blockGroups(roll.blocks);
  return (groups.length > 0 && groups.every((g) => groupCardBlock(g) !== undefined)) || prefersCards(roll, false);
}

function keepsColours(needs: readonly LogoNeed[]): boolean {
  return needs.some((n) => n.key === "place:Canada" || logosForNeed(n.key).some((e) => e.keepColours));
}

function libraryShaded(files: readonly (LogoFile | undefined)[]): boolean {
  return files.some((f) => f?.library !== undefined && logoEntry(f.library)?.shaded === true);
}

interface LogoSpec {
  heading: string;
  needs: LogoNeed[];
  height: number;
  spaceBefore?: number;
  columns?: number;
  above?: string[];
  below?: string[];
}

function sizes(roll: Pick<Roll, "styles">) {
  const s = roll.styles.name?.fontSize ?? roll.styles.base?.fontSize ?? 64;
  const L = Math.round(4.7 * s);
  return { s, L, G: Math.round(3.4 * s) };
}

export function layoutEnding(roll: Roll, answers: EndingAnswers, files: EndingFiles): EndingLayout {
  const { s, L, G } = sizes(roll);
  const cells: Record<string, string[]> = {};
  const slots: Record<string, string> = {};
  const splits: Record<string, SplitSettings> = {};

  const logoBlock = (spec: LogoSpec): LogoBlock => {
    const n = spec.needs.length;
    const columns = Math.max(1, Math.min(spec.columns ?? n, n));
    const gridRows = Math.max(1, Math.ceil(n / columns));
    const slotNames: Record<string, string> = {};
    const block: LogoBlock = {
      id: newId("b"),
      type: "logo",
      heading: spec.heading,
      showHeading: false,
      logos: [],
      columns,
      gridRows,
      logoHeight: spec.height,
      gapX: Math.round(0.9 * L),
      gapY: Math.round(0.4 * L),
      evenSizes: true,
    };
    spec.needs.forEach((need, i) => {
      const file = files[need.key];
      if (file) block.logos.push({ ...file, id: newId("l"), slot: i });
      else slotNames[String(i)] = need.label;
    });
    if (Object.keys(slotNames).length > 0) block.slotNames = slotNames;
    if (gridRows > 1) block.cells = n;
    if (spec.spaceBefore !== undefined) block.spaceBefore = spec.spaceBefore;
    if (spec.above) block.captions = { "0": spec.above.join("\n") };
    if (spec.below) block.captionsBelow = { "0": spec.below.join("\n") };
    if (!keepsColours(spec.needs)) {
      block.tone = libraryShaded(spec.needs.map((nd) => files[nd.key])) ? "gray" : "white";
      block.keyBackground = true;
    }
    cells[block.id] = spec.needs.map((nd) => nd.key);
    slots[block.id] = `${spec.heading}:${spec.needs.map((nd) => nd.key).join(",")}`;
    return block;
  };

  const textBlock = (
    heading: string,
    lines: string[],
    slot: string,
    spaceBefore?: number,
    boxWidth = 60,
  ): TextBlock => {
    const block: TextBlock = { id: newId("b"), type: "text", heading, showHeading: false, lines, boxWidth };
    if (spaceBefore !== undefined) block.spaceBefore = spaceBefore;
    slots[block.id] = slot;
    return block;
  };

  const lanes = (left: Block[], right: Block[]): Block[] => {
    const id = newId("s");
    splits[id] = { ratio: 50, gap: Math.round(0.9 * L) };
    return [
      ...left.map((b) => ({ ...b, split: { id, lane: "left" as const } })),
      ...right.map((b) => ({ ...b, split: { id, lane: "right" as const } })),
    ];
  };

  const cardsRoll = isCardsRoll(roll);
  const helped = helpedPlaces(answers);

  // Incentive logos that must show before the crew crawl.
  const pre: Block[] = [];
  for (const place of helped) {
    const secs = placeLine(place).preCrawl;
    if (secs > 0)
      pre.push({
        ...logoBlock({ heading: "INCENTIVE LOGO", needs: [placeNeed(place)], height: Math.round(1.7 * L) }),
        card: { hold: secs },
      });
  }

  const tail: Block[] = [];
  for (let i = 0; i < helped.length; i += 2) {
    const pair = helped.slice(i, i + 2).map((place, k) => {
      const need = placeNeed(place);
      const first = k === 0 ? (i === 0 ? 2 * G : G) : undefined;
      return [
        logoBlock({ heading: "WHERE IT WAS MADE", needs: [need], height: L, spaceBefore: first }),
        textBlock("WHERE IT WAS MADE", [placeLine(place).line], `line:${need.key}`, Math.round(0.6 * s)),
      ];
    });
    tail.push(...(pair.length === 2 ? lanes(pair[0], pair[1]) : pair[0]));
  }
  const unhelped = answers.places.filter((p) => !answers.helped.includes(p));
  if (unhelped.length > 0) {
    tail.push(
      textBlock(
        "WHERE IT WAS MADE",
        [`Filmed on location in ${joinPlaces(unhelped)}`],
        "places",
        helped.length > 0 ? G : 2 * G,
      ),
    );
  }
  const vendors = chosenVendorNeeds(answers);
  if (vendors.length > 0)
    tail.push(
      logoBlock({
        heading: "VENDORS",
        needs: vendors,
        height: L,
        columns: 3,
        spaceBefore: tail.length > 0 ? G : 2 * G,
      }),
    );
  if (answers.animals && answers.humane) {
    tail.push(
      logoBlock({
        heading: "AMERICAN HUMANE",
        needs: [humaneNeed],
        height: Math.round(0.8 * L),
        spaceBefore: G,
        columns: 1,
        below: [
          "American Humane monitored the animal action. No animals were harmed®.",
          `(AH ${answers.humaneNo.trim() || "_____"})`,
        ],
      }),
    );
  }

  // The end card: union logos, the rating and the legal text.
  const U = Math.round(0.6 * L);
  const endGroups: Block[][] = [];
  const unions: Block[] = [];
  if (answers.sag) unions.push(logoBlock({ heading: "UNIONS", needs: [sagNeed], height: U }));
  if (answers.iatse) {
    unions.push(
      logoBlock({
        heading: "UNIONS",
        needs: [iatseNeed(answers.picture === "animated")],
        height: U,
        columns: 1,
        above: ["This picture made under", "the jurisdiction of"],
        below: ["Affiliated with", "A.F.L.-C.I.O.-C.L.C."],
      }),
    );
  }
  if (unions.length === 2) endGroups.push(lanes([unions[0]], [unions[1]]));
  else if (unions.length === 1) endGroups.push(unions);
  if (answers.rated) {
    const rating = logoBlock({
      heading: "RATING",
      needs: [mpaNeed],
      height: U,
      columns: 1,
      below: [`No. ${answers.mpa.trim() || "_____"}`],
    });
    rating.spaceBefore = endGroups.length > 0 ? Math.round(1.8 * s) : 0;
    endGroups.push([rating]);
  }
  const paragraphs = legalParagraphs(answers);
  if (paragraphs.length > 0) {
    const lines = paragraphs.flatMap((p, i) => (i === 0 ? p : ["", ...p]));
    endGroups.push([textBlock("LEGAL", lines, "legal", endGroups.length > 0 ? Math.round(1.8 * s) : 0, 70)]);
  }
  endGroups.forEach((group, i) => {
    group[0] = { ...group[0], card: i === 0 ? { hold: cardsRoll ? 3 : 4 } : { withBefore: true } };
    tail.push(...group);
  });

  const out = cardsRoll ? tail.map((b) => (b.card ? b : { ...b, card: {} })) : tail;
  return { pre, tail: out, splits, cells, slots };
}

// ---------------------------------------------------------------- building

const templateLegalLines = new Set([rightsLinePlaceholder, ...disclaimerLines, ...episodeDisclaimerLines]);
const legalWords = /©|all rights reserved|fictitious|unauthori[sz]ed duplication/i;

function legalLinesOf(block: Block): string[] | null {
  if (block.heading.trim() !== "") return null;
  if (block.type === "text") return block.lines;
  if (block.type === "card") return [block.label, ...block.lines];
  return null;
}

/**
 * A heading-less legal block the ending replaces: one the starter templates
 * wrote, or one an earlier ending made. Legal lines the user wrote stay.
 */
function replacedLegalBlock(block: Block, made: ReadonlySet<string>): boolean {
  const lines = legalLinesOf(block)
    ?.map((l) => l.trim())
    .filter((l) => l !== "");
  if (!lines || lines.length === 0 || !lines.some((l) => legalWords.test(l))) return false;
  return lines.every((l) => templateLegalLines.has(l)) || made.has(blockFingerprint(block));
}

function leadingCardRun(blocks: readonly Block[]): number {
  let index = 0;
  for (const group of blockGroups(blocks)) {
    if (groupCardBlock(group) === undefined) break;
    index += group.length;
  }
  return index;
}

function keptCard(fresh: Block, old: Block): Partial<CardSettings> | undefined {
  if (!fresh.card) return undefined;
  if (fresh.card.withBefore || !old.card || old.card.withBefore) return fresh.card;
  return old.card;
}

export function buildEnding(roll: Roll, answers: EndingAnswers, files: EndingFiles): Roll {
  const old: EndingState | undefined = endingState(roll);
  const oldIds = new Set(old?.blocks ?? []);
  const madePrints = new Set(Object.values(old?.made ?? {}));
  const base = roll.blocks.filter((b) => !oldIds.has(b.id) && !replacedLegalBlock(b, madePrints));
  const laid = layoutEnding({ ...roll, blocks: base }, answers, files);

  const edited = new Map<string, Block>();
  if (old)
    for (const id of editedEndingBlocks(roll))
      edited.set(
        old.slots[id],
        roll.blocks.find((b) => b.id === id)!,
      );

  const state: EndingState = { answers, blocks: [], made: {}, cells: {}, slots: {} };
  const settle = (fresh: Block): Block => {
    const slot = laid.slots[fresh.id];
    const hand = slot !== undefined ? edited.get(slot) : undefined;
    if (hand && old) {
      edited.delete(slot);
      const kept: Block = { ...hand };
      delete kept.split;
      delete kept.card;
      if (fresh.split) kept.split = fresh.split;
      const card = keptCard(fresh, hand);
      if (card) kept.card = card;
      state.blocks.push(kept.id);
      state.made[kept.id] = old.made[kept.id];
      state.slots[kept.id] = slot;
      if (old.cells[kept.id]) state.cells[kept.id] = old.cells[kept.id];
      return kept;
    }
    state.blocks.push(fresh.id);
    state.made[fresh.id] = blockFingerprint(fresh);
    if (slot !== undefined) state.slots[fresh.id] = slot;
    if (laid.cells[fresh.id]) state.cells[fresh.id] = laid.cells[fresh.id];
    return fresh;
  };
  const pre = laid.pre.map(settle);
  const tail = laid.tail.map(settle);
  const at = leadingCardRun(base);
  const blocks = [...base.slice(0, at), ...pre, ...base.slice(at), ...tail];

  const used = new Set(blocks.flatMap((b) => (b.split ? [b.split.id] : [])));
  const splits: Record<string, SplitSettings> = {};
  for (const [id, settings] of Object.entries(roll.splits ?? {})) if (used.has(id)) splits[id] = settings;
  for (const [id, settings] of Object.entries(laid.splits)) if (used.has(id)) splits[id] = settings;
  const next: Roll = { ...roll, blocks, ending: state as unknown as Roll["ending"] };
  if (Object.keys(splits).length > 0) next.splits = splits;
  else delete next.splits;
  return next;
}

/** The first ending block that is not a card: where the editor lands after a build. */
export function firstEndingScrollBlock(roll: Roll): string | undefined {
  const state = endingState(roll);
  if (!state) return undefined;
  return (
    roll.blocks.find((b) => state.blocks.includes(b.id) && !b.card)?.id ??
    state.blocks.find((id) => roll.blocks.some((b) => b.id === id))
  );
}
