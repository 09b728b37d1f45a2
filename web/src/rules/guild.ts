// Guild credit rules: the director's credit and card (DGA), the writing credits
// (WGA), the cast list and logo (SAG-AFTRA), the word Director in other titles
// and the p.g.a. mark.

import type { Timeline } from "../layout/timeline";
import { blockPhase, departmentPhases } from "../model/phases";
import type { Block, Roll } from "../model/roll";
import { resolveTextStyle } from "../model/styles";
import { citations, type Finding, type RuleSource } from "./finding";
import {
  blockTexts,
  collapse,
  isBlank,
  isDirectorCredit,
  isMusicBlock,
  isSecondUnitSection,
  perBlock,
  roundPx,
  rowTitle,
  words,
} from "./text";
import {
  hasCreatedBy,
  isSourceCredit,
  isTelevisionRoll,
  isWritingText,
  writingCredits,
  writingForm,
  type WritingCredit,
} from "./writing";

// ---------------------------------------------------------------- shared

interface Sizes {
  label: number;
  name: number;
}

/** Label and name sizes of a card or a pairs block; other blocks have none. */
export function blockSizes(roll: Roll, block: Block): Sizes | undefined {
  if (block.type === "card") {
    return {
      label: resolveTextStyle(roll.styles, { style: "cardLabel", override: block.style }).fontSize,
      name: resolveTextStyle(roll.styles, { style: block.styleRef || "cardName", override: block.style }).fontSize,
    };
  }
  if (block.type === "pairs") {
    return {
      label: resolveTextStyle(roll.styles, { style: block.roleStyleRef || "role", override: block.roleStyle }).fontSize,
      name: resolveTextStyle(roll.styles, { style: block.styleRef || "name", override: block.style }).fontSize,
    };
  }
  return undefined;
}

/** Blocks that count for positions: neither logo nor text blocks. */
function counted(roll: Roll): Block[] {
  return roll.blocks.filter((b) => b.type !== "logo" && b.type !== "text");
}

interface DirectorCredit {
  block: Block;
  text: string;
  position: number;
}

export function directorCredit(roll: Roll): DirectorCredit | undefined {
  for (const block of roll.blocks) {
    if (block.type === "logo" || isSecondUnitSection(block.heading ?? "")) continue;
    const text = blockTexts(block).find(isDirectorCredit);
    if (text === undefined) continue;
    return { block, text: text.trim(), position: counted(roll).indexOf(block) };
  }
  return undefined;
}

// ---------------------------------------------------------------- director

export function directorFindings(roll: Roll): Finding[] {
  const src = citations.dga8;
  const d = directorCredit(roll);
  const start = roll.openingCredits === "start";
  const out: Finding[] = [];
  if (!d) {
    if (!start) {
      out.push({
        rule: "dga-director",
        severity: "warning",
        message: 'On a DGA production the director is credited "Directed by" (§8-102).',
        ask: "There is no director credit.",
        ...src,
      });
    }
    return out;
  }
  const on = { blockId: d.block.id };
  if (d.position !== 0 && !start) {
    out.push({
      rule: "dga-director",
      severity: "info",
      message:
        "The DGA puts it on its own card, last before the picture (§8-201), or on television first after the last scene (§8-301).",
      ask: "The director’s credit is not first.",
      ...on,
      ...src,
    });
  }
  const directedBy = /directed by/i.test(d.text);
  if (!directedBy) {
    out.push({
      rule: "dga-director-form",
      severity: "info",
      message: `This says "${d.text}" (§8-102).`,
      ask: "The director’s credit should read “Directed by”.",
      ...on,
      ...src,
    });
  }
  if ((d.block.type === "pairs" || d.block.type === "names") && d.block.rows.length > 1) {
    out.push({
      rule: "dga-director-card",
      severity: "info",
      message: "On a DGA production nothing else goes on the director's card (§8-201, §8-301).",
      ask: "The director’s card has other credits on it.",
      ...on,
      ...src,
    });
  }
  const sizes = blockSizes(roll, d.block);
  if (directedBy && sizes && sizes.label < sizes.name / 2) {
    out.push({
      rule: "dga-size",
      severity: "info",
      message: `It is ${roundPx((100 * sizes.label) / sizes.name)}% of the director's name. The DGA asks for at least half (§8-102).`,
      ask: "“Directed by” is too small.",
      ...on,
      ...src,
    });
  }
  return out;
}

export function directorTimeFindings(roll: Roll, timeline: Timeline): Finding[] {
  const d = directorCredit(roll);
  if (!d || !isTelevisionRoll(roll)) return [];
  const holdOf = (blockId: string) =>
    timeline.segments.reduce((sum, s) => (s.kind === "card" && s.blockId === blockId ? sum + s.hold : sum), 0);
  const hold = holdOf(d.block.id);
  const on = { blockId: d.block.id, ...citations.dga8 };
  if (hold > 0 && hold < 2 - 1e-6) {
    return [
      {
        rule: "dga-tv-time",
        severity: "info",
        message: `It holds ${hold.toFixed(1)} s. On television the DGA asks for at least 2 s, or 3 s for two hours or more (§8-304).`,
        ask: "The director’s card is not on screen long enough.",
        ...on,
      },
    ];
  }
  const produced = roll.blocks.find((b) => b.type === "card" && collapse(b.label).toLowerCase() === "produced by");
  if (produced) {
    const other = holdOf(produced.id);
    if (other > hold + 1e-6) {
      return [
        {
          rule: "dga-tv-time",
          severity: "info",
          message: `It holds ${hold.toFixed(1)} s and "Produced by" ${other.toFixed(1)} s. The DGA never gives the director less (§8-304).`,
          ask: "The director’s card is shorter than “Produced by”.",
          ...on,
        },
      ];
    }
  }
  return [];
}

// ---------------------------------------------------------------- writing

const storyForms = new Set(["story by", "screen story by", "television story by"]);
const writtenForms = new Set(["written by", "screenplay by", "teleplay by"]);
const combined =
  /\bwritten\b.*(?:\band\b|&).*\b(?:directed|produced) by\b|\b(?:directed|produced)\b.*(?:\band\b|&).*\bwritten by\b/i;

function creditAt(c: WritingCredit): Pick<Finding, "blockId" | "rowId"> {
  return c.rowId !== undefined ? { blockId: c.blockId, rowId: c.rowId } : { blockId: c.blockId };
}

function nonMusic(roll: Roll): Block[] {
  return roll.blocks.filter((b) => !isMusicBlock(b));
}

// What the writing rules ask of each block, kept while the block object lives.
const hasWriting = perBlock((b: Block) => blockTexts(b).some(isWritingText));
const sourceTextOf = perBlock((b: Block) => blockTexts(b).find(isSourceCredit));
const hasSourceCredit = (b: Block) => sourceTextOf(b) !== undefined;
const producedBy = /produced by/i;
const hasProducedBy = perBlock((b: Block) => blockTexts(b).some((t) => producedBy.test(t)));

export function writingFindings(roll: Roll): Finding[] {
  const tv = isTelevisionRoll(roll);
  const manual: RuleSource = tv ? citations.wgaTv : citations.wgaScreen;
  const schedule: RuleSource = tv ? citations.wgaTv : citations.wgaTheatrical;
  const credits = writingCredits(roll.blocks);
  const blocks = nonMusic(roll);
  const out: Finding[] = [];
  const f = (
    rule: string,
    severity: Finding["severity"],
    message: string,
    ask: string,
    at: Partial<Finding>,
    src: RuleSource,
  ) => out.push({ rule, severity, message, ask, ...at, ...src });

  if (roll.openingCredits !== "start" && roll.picture !== "documentary" && !blocks.some(hasWriting)) {
    f(
      "wga-writer",
      "warning",
      "On a WGA production the Guild's credit rules decide it. Check it is not missing.",
      "There is no writing credit.",
      {},
      citations.wgaScreen,
    );
  }
  const positions = counted(roll);
  const director = directorCredit(roll);
  if (roll.openingCredits === "end" && roll.picture !== "animated") {
    const first = blocks.find((b) => b.type !== "logo" && b.type !== "text" && hasWriting(b));
    if (first) {
      const i = positions.indexOf(first);
      const dPos = director?.position ?? -1;
      if (i !== 0 && i !== dPos && !(i === 1 && dPos === 0)) {
        const text = blockTexts(first).find(isWritingText) ?? "";
        f(
          "wga-placement",
          "info",
          `With no opening credits it comes first, or right after the director's card, and never later than second. "${text.trim()}" is credit ${i + 1}.`,
          "The writing credit is too far down the roll.",
          { blockId: first.id },
          schedule,
        );
      }
    }
  }

  let sourceText: string | undefined;
  for (const b of blocks) if ((sourceText = sourceTextOf(b)) !== undefined) break;
  for (const c of credits) {
    const at = creditAt(c);
    if (c.form === null) {
      if (combined.test(c.label)) {
        f(
          "wga-form",
          "info",
          `"${c.label}" is two credits in one. The WGA allows some combinations only with a waiver.`,
          "This writing credit is combined with another.",
          at,
          manual,
        );
      } else {
        f(
          "wga-form",
          "info",
          `"${c.label}" is not one of the WGA's forms: Written by, Story by, Screen Story by, Screenplay by, Adaptation by, Narration Written by, Additional Literary Material, Based on Characters Created by, Teleplay by and Television Story by. Any other form needs a waiver.`,
          "This is not a WGA writing credit.",
          at,
          manual,
        );
      }
    }
    const n = c.units.length;
    if (c.form !== null && storyForms.has(c.form) && n > 2) {
      f(
        "wga-max-writers",
        "warning",
        `${n} writers or teams share "${c.label}". A story credit allows two, a team counting as one.`,
        "Too many writers share this credit.",
        at,
        manual,
      );
    } else if (c.form !== null && writtenForms.has(c.form) && n > 3) {
      f(
        "wga-max-writers",
        "warning",
        `${n} writers or teams share "${c.label}". The WGA allows two, and three only after arbitration.`,
        "Too many writers share this credit.",
        at,
        manual,
      );
    } else if (c.form !== null && writtenForms.has(c.form) && n === 3) {
      f(
        "wga-max-writers",
        "info",
        `The WGA allows three on "${c.label}" only after arbitration.`,
        "Three writers share this credit.",
        at,
        manual,
      );
    }
    for (const unit of c.units) {
      if (unit.length <= 3) continue;
      f(
        "wga-team-size",
        "info",
        `"${unit.join(" & ")}" is one team of ${unit.length}. A team of more than three needs a waiver (Section I.C).`,
        "This writing team has more than three writers.",
        at,
        citations.wgaScreen,
      );
    }
    if (c.separator === "and" && n >= 2) {
      f(
        "wga-ampersand",
        "info",
        `"and" means they wrote separately. Writers who worked as a team share an "&".`,
        "Should these writers be joined with “&”?",
        at,
        manual,
      );
    }
    if (c.form === "written by" && sourceText !== undefined) {
      f(
        "wga-written-by-source",
        "warning",
        `The roll credits source material ("${sourceText.trim()}"). "Written by" is not used over a story the film is based on, though a factual source may not count.`,
        "Should this be “Screenplay by”?",
        at,
        manual,
      );
    }
    const block = roll.blocks.find((b) => b.id === c.blockId);
    const sizes = block ? blockSizes(roll, block) : undefined;
    if (c.form !== null && c.form !== "additional literary material" && sizes && sizes.label < sizes.name / 2) {
      f(
        "wga-size",
        "info",
        `"${c.label}" is ${roundPx((100 * sizes.label) / sizes.name)}% of the writers' names. The WGA asks for at least half.`,
        "The writing credit’s words are too small.",
        at,
        schedule,
      );
    }
  }

  if (!tv) {
    const nameSize = (b: Block | undefined) => (b ? blockSizes(roll, b)?.name : undefined);
    const producer = roll.blocks.find(hasProducedBy);
    const ref = Math.max(nameSize(director?.block) ?? -Infinity, nameSize(producer) ?? -Infinity);
    const screen = credits.find((c) => c.form === "screenplay by" || c.form === "written by");
    const size = screen ? nameSize(roll.blocks.find((b) => b.id === screen.blockId)) : undefined;
    if (screen && Number.isFinite(ref) && size !== undefined && size < ref - 0.5) {
      f(
        "wga-size",
        "info",
        "The WGA gives the screenwriter the size of the director or the producer, whichever is larger.",
        "The screenplay names are too small.",
        creditAt(screen),
        schedule,
      );
    }
  }

  for (const block of roll.blocks) {
    if (block.type !== "pairs" || block.card === undefined) continue;
    const forms = block.rows.map((r) => (isBlank(r.role) ? null : writingLabelForm(r.role)));
    if (!forms.some((x) => x !== null)) continue;
    const other = block.rows.find((r, i) => !isBlank(r.role) && forms[i] === null && !isSourceCredit(r.role));
    if (other) {
      f(
        "wga-card",
        "info",
        `"${other.role.trim()}" is on it. Only source material may share a writing credit's card.`,
        "The writing credit shares its card.",
        { blockId: block.id, rowId: other.id },
        schedule,
      );
    }
    const story = forms.findIndex((x) => x !== null && storyForms.has(x));
    const screenplay = forms.findIndex((x) => x === "screenplay by" || x === "teleplay by");
    if (story >= 0 && screenplay >= 0 && story < screenplay) {
      f(
        "wga-card",
        "info",
        `On a shared card the WGA puts "${block.rows[screenplay].role.trim()}" before "${block.rows[story].role.trim()}".`,
        "The story credit comes before the screenplay.",
        { blockId: block.id, rowId: block.rows[story].id },
        schedule,
      );
    }
  }

  if (tv) {
    const story = credits.findIndex((c) => c.form === "story by" || c.form === "television story by");
    const teleplay = credits.findIndex((c) => c.form === "teleplay by");
    if (story >= 0 && teleplay >= 0 && story < teleplay) {
      f(
        "wga-tv-order",
        "info",
        `On television the WGA puts "${credits[teleplay].label}" before "${credits[story].label}".`,
        "The story credit comes before the teleplay.",
        creditAt(credits[story]),
        citations.wgaTv,
      );
    }
  }

  if (!tv && director) {
    const screenBlock = credits.find((c) => c.form === "screenplay by" || c.form === "written by");
    const sIdx = screenBlock ? positions.findIndex((b) => b.id === screenBlock.blockId) : -1;
    if (sIdx >= 0 && Math.abs(sIdx - director.position) > 1) {
      const [lo, hi] = sIdx < director.position ? [sIdx, director.position] : [director.position, sIdx];
      const between = positions.slice(lo + 1, hi).find(hasSourceCredit);
      if (between) {
        f(
          "wga-source-card",
          "info",
          "It is between the screenplay credit and the director's. The WGA allows it anywhere else.",
          "The source card is in the wrong place.",
          { blockId: between.id },
          schedule,
        );
      }
    }
  }

  const createdBy = /^(?:series )?created by$/i;
  const cIdx = positions.findIndex(hasCreatedBy);
  if (cIdx >= 0) {
    const block = positions[cIdx];
    const titled = block.type === "pairs" ? block.rows.filter((r) => !isBlank(r.role)) : [];
    if (block.type === "pairs" && titled.some((r) => !createdBy.test(collapse(r.role)))) {
      f(
        "wga-created-by",
        "info",
        "The WGA puts it on a card of its own, next to a writing credit.",
        "“Created by” shares its card.",
        { blockId: block.id },
        citations.wgaTvSchedule,
      );
    } else if (blocks.some(hasWriting)) {
      const neighbour = (b: Block | undefined) => b !== undefined && !isMusicBlock(b) && hasWriting(b);
      if (!neighbour(positions[cIdx - 1]) && !neighbour(positions[cIdx + 1])) {
        f(
          "wga-created-by",
          "info",
          "The WGA puts it on its own card beside one, or after the main cast in the opening titles if the creator agrees.",
          "“Created by” is not next to a writing credit.",
          { blockId: block.id },
          citations.wgaTvSchedule,
        );
      }
    }
  }
  return out;
}

/** The form of a writing label ("" for one without a WGA form), or null for any other label. */
function writingLabelForm(label: string): string | null {
  const w = writingForm(label);
  return w.writing ? (w.form ?? "") : null;
}

// ---------------------------------------------------------------- SAG-AFTRA

const castWords = /(?:\bcast\b|in order of appearance)/i;

export function sagFindings(roll: Roll): Finding[] {
  if (roll.sagAftra !== true) return [];
  const out: Finding[] = [];
  if (!isTelevisionRoll(roll)) {
    const cast = roll.blocks.filter((b) => castWords.test(b.heading ?? "") && !/\bcasting\b/i.test(b.heading ?? ""));
    if (cast.length === 0) {
      out.push({
        rule: "sag-cast",
        severity: "info",
        message: "Under SAG-AFTRA a feature ends with a cast list naming each performer and their role.",
        ask: "There is no cast list.",
        ...citations.sagCast,
      });
    }
    for (const b of cast) {
      if (/stunt/i.test(b.heading)) continue;
      let rowId: string | undefined;
      if (b.type === "names") rowId = b.rows.find((r) => !isBlank(r.name))?.id;
      else if (b.type === "pairs" && b.rows[0] && !isBlank(b.rows[0].name) && isBlank(b.rows[0].role))
        rowId = b.rows[0].id;
      if (rowId === undefined) continue;
      out.push({
        rule: "sag-cast",
        severity: "info",
        message: `"${b.heading.trim()}" names performers without their roles. SAG-AFTRA asks for both, except for stunt performers.`,
        ask: "The cast list has no roles.",
        blockId: b.id,
        rowId,
        ...citations.sagCast,
      });
    }
  }
  if (!roll.blocks.some((b) => b.type === "logo" && b.logos.some((l) => !isBlank(l.src)))) {
    out.push({
      rule: "sag-logo",
      severity: "info",
      message:
        "Since 2026 a SAG-AFTRA production shows its logo, with the ®, the way it shows the IATSE and MPA logos.",
      ask: "The SAG-AFTRA logo is missing.",
      ...citations.sagLogo,
    });
  }
  return out;
}

// ---------------------------------------------------------------- the word Director

const directorWord = words("director|directors|direction|directing");
const allowedDirector = words(
  "art|photography|casting|assist\\p{L}*|asst|unit|associate|technical|music|musical|animation|dialogue|dialog|stunts?|to the directors?",
);
const exactDirector = /^(?:directed by|directors?|direction|co-directors?)$/i;
const rankedDirector = /\b(?:senior|sr|executive|exec|managing|vice|deputy)\b.*\bdirector/i;
const quietSection = words("cast|thanks|legal|music|songs|ltd|inc|llc|provided by|services");

function quiet(block: Block): boolean {
  const heading = block.heading ?? "";
  const phase = departmentPhases[blockPhase(block)]?.name ?? "";
  return quietSection.test(heading) || quietSection.test(phase) || /^\s*for\b/i.test(heading);
}

interface DirectorRole {
  role: string;
  blockId: string;
  rowId: string;
}

const directorRoles = perBlock((block: Block): DirectorRole[] => {
  if (block.type !== "pairs" || quiet(block)) return [];
  const out: DirectorRole[] = [];
  for (const row of block.rows) {
    const role = collapse(row.role ?? "");
    if (isBlank(row.name) || !directorWord.test(role) || allowedDirector.test(role) || exactDirector.test(role))
      continue;
    if (/director of|director,/i.test(role) || rankedDirector.test(role)) continue;
    out.push({ role, blockId: block.id, rowId: row.id });
  }
  return out;
});

export function directorWordFindings(roll: Roll): Finding[] {
  if (roll.picture === "animated") return [];
  const roles: DirectorRole[] = [];
  const seen = new Set<string>();
  for (const r of roll.blocks.flatMap(directorRoles)) {
    const key = r.role.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    roles.push(r);
  }
  if (roles.length === 0) return [];
  const base =
    "The DGA keeps the word for the director, apart from titles earlier agreements allow, such as Director of Photography.";
  const quotedList = (list: string[]) => list.map((r) => `“${r}”`).join(", ");
  const names = roles.map((r) => r.role);
  const list = names.length > 3 ? `${quotedList(names.slice(0, 3))} and ${names.length - 3} more` : quotedList(names);
  return [
    {
      rule: "dga-director-word",
      severity: "info",
      message: roles.length > 1 ? `${list}. ${base}` : base,
      ask:
        roles.length > 1
          ? "Can these titles use the word “Director”?"
          : `Can “${roles[0].role}” use the word “Director”?`,
      blockId: roles[0].blockId,
      rowId: roles[0].rowId,
      ...citations.dga8103,
    },
  ];
}

// ---------------------------------------------------------------- p.g.a.

const pgaMark = /p\.\s?g\.\s?a\.?/i;
const producerTitle = /^(?:produced by|producers?)$/i;

/** Where a block puts the mark after a title other than the producer's. */
const pgaHit = perBlock((block: Block): { title: string; rowId?: string } | undefined => {
  const wrong = (title: string) => title !== "" && !producerTitle.test(title);
  if (block.type === "pairs") {
    const i = block.rows.findIndex((r, k) => pgaMark.test(r.name ?? "") && wrong(rowTitle(block.rows, k)));
    if (i >= 0) return { title: rowTitle(block.rows, i), rowId: block.rows[i].id };
  } else if (block.type === "card" && block.lines.some((l) => pgaMark.test(l)) && wrong(collapse(block.label))) {
    return { title: collapse(block.label) };
  }
  return undefined;
});

export function pgaFindings(roll: Roll): Finding[] {
  const out: Finding[] = [];
  for (const block of roll.blocks) {
    const hit = pgaHit(block);
    if (!hit) continue;
    out.push({
      rule: "pga-mark",
      severity: "info",
      message: `It goes after "Produced by" only. Here it follows "${hit.title}".`,
      ask: "The p.g.a. mark is on the wrong credit.",
      blockId: block.id,
      ...(hit.rowId !== undefined ? { rowId: hit.rowId } : {}),
      ...citations.pga,
    });
  }
  return out;
}
