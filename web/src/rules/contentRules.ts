// What the roll will print: empty names and fields, placeholders, names that are
// only initials, credits left under NOT SORTED, titles written other than the
// usual way, and the legal lines at the end.

import { lookupTitle, standardTitle, titleKey } from "../lexicon/titles";
import { logoCaptionLines } from "../model/logos";
import { isPlaceholderName, type Block, type LogoBlock, type PairsBlock, type Roll } from "../model/roll";
import { citations, type Finding } from "./finding";
import { creditCount, isBlank, isRealName, nameInitial, nonBlank, perBlock } from "./text";

type CreditRows = { id: string; name: string }[];

function creditRows(block: Block): CreditRows | null {
  return block.type === "pairs" || block.type === "names" ? block.rows : null;
}

function emptyNames(block: Block): Finding[] {
  const rows = creditRows(block);
  if (rows) {
    const blank = rows.filter((r) => isBlank(r.name));
    if (blank.length === 0) return [];
    const one = blank.length === 1;
    return [
      {
        rule: "empty-field",
        severity: "error",
        message: one
          ? "It will print with a blank where the name goes."
          : `${blank.length} here will print with a blank where the name goes.`,
        ask: one ? "This credit has no name." : "Some credits have no name.",
        blockId: block.id,
        rowId: blank[0].id,
      },
    ];
  }
  if (block.type === "song") {
    return block.rows
      .filter((r) => isBlank(r.title))
      .map((r) => ({
        rule: "empty-field",
        severity: "error",
        message: "It will print without one.",
        ask: "A song has no title.",
        blockId: block.id,
        rowId: r.id,
      }));
  }
  if (block.type === "card" && !isBlank(block.label)) {
    const filled = nonBlank(block.lines).length;
    if (filled === 0) {
      return [
        {
          rule: "empty-field",
          severity: "error",
          message: "It will print with nobody on it.",
          ask: "This card has no name.",
          blockId: block.id,
        },
      ];
    }
    if (filled < block.lines.length) {
      return [
        {
          rule: "empty-field",
          severity: "warning",
          message: "It shows as a gap between the names.",
          ask: "This card has a blank line.",
          blockId: block.id,
        },
      ];
    }
  }
  return [];
}

function placeholders(block: Block): Finding[] {
  const rows = creditRows(block);
  if (rows) {
    const held = rows.filter((r) => isPlaceholderName(r.name));
    if (held.length === 0) return [];
    const first = held[0].name.trim();
    return [
      {
        rule: "placeholder-name",
        severity: "warning",
        message:
          held.length === 1
            ? `It still says "${first}", and will print that way.`
            : `${held.length} credits here still say "${first}", and will print that way.`,
        ask: "A name is still a placeholder.",
        blockId: block.id,
        rowId: held[0].id,
      },
    ];
  }
  if (block.type === "card" && !isBlank(block.label)) {
    const line = block.lines.find((l) => isPlaceholderName(l));
    if (line === undefined) return [];
    return [
      {
        rule: "placeholder-name",
        severity: "warning",
        message: `It still says "${line.trim()}", and will print that way.`,
        ask: "This card still has placeholder text.",
        blockId: block.id,
      },
    ];
  }
  return [];
}

function initials(block: Block): Finding[] {
  const rows = creditRows(block);
  if (!rows) return [];
  const found = rows
    .map((r) => ({ row: r, kind: nameInitial(r.name) }))
    .filter((x): x is { row: CreditRows[number]; kind: "first" | "last" } => x.kind !== null);
  if (found.length === 0) return [];
  const surname = found.some((f) => f.kind === "last");
  const names = found.map((f) => f.row.name.trim());
  let message: string;
  let ask: string;
  if (found.length === 1) {
    const [name] = names;
    message =
      found[0].kind === "last"
        ? `"${name}" has only an initial for a surname. The roll will print it as it is.`
        : `"${name}" has only an initial for a first name. The roll will print it as it is.`;
    ask = found[0].kind === "last" ? `What is ${name}’s full name?` : `Is this how ${name} is credited?`;
  } else {
    const list = names.length <= 4 ? names.join(", ") : `${names.slice(0, 3).join(", ")} and ${names.length - 3} more`;
    message = `${names.length} names here have only an initial (${list}). The roll will print them as they are.`;
    ask = "Some names are only initials.";
  }
  return [
    {
      rule: "initial-name",
      severity: surname ? "warning" : "info",
      message,
      ask,
      blockId: block.id,
      rowId: found[0].row.id,
      initials: found.map((f) => ({ rowId: f.row.id, name: f.row.name.trim() })),
    },
  ];
}

function notSorted(block: Block): Finding[] {
  const rows = creditRows(block);
  if (!rows || (block.heading ?? "").trim().toUpperCase() !== "NOT SORTED") return [];
  const named = rows.filter((r) => !isBlank(r.name));
  if (named.length === 0) return [];
  const describe = (r: CreditRows[number]) => {
    const role = block.type === "pairs" ? ((r as PairsBlock["rows"][number]).role ?? "").trim() : "";
    return role !== "" ? `${role}, ${r.name.trim()}` : r.name.trim();
  };
  const all = named.map(describe);
  const list = all.length <= 3 ? all.join("; ") : `${all.slice(0, 2).join("; ")} and ${all.length - 2} more`;
  return [
    {
      rule: "not-sorted",
      severity: "warning",
      message:
        all.length === 1
          ? `${list} will print under NOT SORTED.`
          : `${all.length} credits (${list}) will print under NOT SORTED.`,
      ask: "Some credits are not in a section.",
      blockId: block.id,
      rowId: named[0].id,
    },
  ];
}

/** Empty fields, placeholders, initials and NOT SORTED, block by block. */
const findingsOfBlock = perBlock((b: Block) => [...emptyNames(b), ...placeholders(b), ...initials(b), ...notSorted(b)]);

export function blockFindings(roll: Roll): Finding[] {
  return roll.blocks.flatMap(findingsOfBlock);
}

// ---------------------------------------------------------------- titles

interface TitleRun {
  kept: Roll["titlesKept"];
  preferences: Roll["titlePreferences"];
  findings: Finding[];
}

// A block's title findings hold while the block and the roll's kept titles and preferences are the same objects.
const titleRuns = new WeakMap<Block, TitleRun>();

export function titleFindings(roll: Roll): Finding[] {
  return roll.blocks.flatMap((block) => {
    if (block.type !== "pairs") return [];
    const had = titleRuns.get(block);
    if (had && had.kept === roll.titlesKept && had.preferences === roll.titlePreferences) return had.findings;
    const findings = blockTitleFindings(roll, block);
    titleRuns.set(block, { kept: roll.titlesKept, preferences: roll.titlePreferences, findings });
    return findings;
  });
}

function blockTitleFindings(roll: Roll, block: PairsBlock): Finding[] {
  const out: Finding[] = [];
  const kept = roll.titlesKept ?? {};
  {
    block.rows.forEach((row, i) => {
      const role = row.role ?? "";
      if (isBlank(role) || kept[row.id] === role) return;
      const m = lookupTitle(role);
      if (!m) return;
      const standard = standardTitle(role, creditCount(block.rows, i), roll.titlePreferences);
      if (standard === null) return;
      const plural = !m.plural && m.entry.plural === standard && titleKey(role) === titleKey(m.entry.title);
      const capitalsOnly = role.trim().toLowerCase() === standard.toLowerCase();
      out.push({
        rule: plural ? "role-plural" : "role-title",
        severity: "info",
        message: plural
          ? `${creditCount(block.rows, i)} people share it. A shared title is written in the plural.`
          : capitalsOnly
            ? "To show capitals on the roll, set them in the text style."
            : "Most released rolls write it that way.",
        ask: `Write this title as “${standard}”?`,
        blockId: block.id,
        rowId: row.id,
        fix: { role: standard },
        keep: { role, standard: m.entry.title, forRoll: !plural && !capitalsOnly },
        ...citations.titles,
      });
    });
  }
  return out;
}

// ---------------------------------------------------------------- legal lines

interface LegalText {
  text: string;
  blockId: string;
}

function legalTexts(roll: Roll): LegalText[] {
  const out: LegalText[] = [];
  for (const b of roll.blocks) {
    const add = (text: string) => {
      if (!isBlank(text)) out.push({ text: text.trim(), blockId: b.id });
    };
    if (b.type === "text") b.lines.forEach(add);
    else if (b.type === "card") [b.label, ...b.lines].forEach(add);
    else if (b.type === "logo") logoCaptionLines(b).forEach(add);
  }
  return out;
}

const copyright = /©|\bcopyright\b|all rights reserved/i;

function endingLogoFindings(roll: Roll): Finding[] {
  const ids = (roll.ending as { blocks?: unknown } | undefined)?.blocks;
  if (!Array.isArray(ids)) return [];
  const out: Finding[] = [];
  for (const id of ids) {
    const block = roll.blocks.find((b): b is LogoBlock => b.id === id && b.type === "logo");
    if (!block?.slotNames) continue;
    const filled = new Set(block.logos.map((l, i) => String(l.slot ?? i)));
    for (const [slot, name] of Object.entries(block.slotNames)) {
      if (isBlank(name) || filled.has(slot)) continue;
      out.push({
        rule: "ending-logo",
        severity: "info",
        message: `No logo yet for ${name}. Its place shows in the preview and stays out of every render until you add a file.`,
        ask: `${name} has no file yet.`,
        blockId: block.id,
        fix: { finishRoll: true },
        ...citations.legal,
      });
    }
  }
  return out;
}

export function legalFindings(roll: Roll): Finding[] {
  const texts = legalTexts(roll);
  const out: Finding[] = [];
  const rights = texts.filter((t) => copyright.test(t.text));
  const named = roll.blocks.some((b) => {
    const rows = creditRows(b);
    return rows !== null && rows.some((r) => isRealName(r.name));
  });
  if (rights.length === 0 && named) {
    out.push({
      rule: "no-copyright",
      severity: "info",
      message: "Most films end on one. Ask the production's lawyer for the wording.",
      ask: "The roll has no copyright line.",
      fix: { finishRoll: true },
      ...citations.legal,
    });
  }
  const company = rights.find((t) => /production company/i.test(t.text));
  if (company) {
    out.push({
      rule: "placeholder-copyright",
      severity: "warning",
      message: "It still says “Production Company”, and will print that way.",
      ask: "The copyright line is still a placeholder.",
      blockId: company.blockId,
      fix: { finishRoll: true },
      ...citations.legal,
    });
  }
  for (const t of texts) {
    if (!/_{3,}/.test(t.text)) continue;
    out.push({
      rule: "blank-number",
      severity: "warning",
      message: `"${t.text}" still has a blank, and will print that way.`,
      ask: t.text.startsWith("(AH")
        ? "The American Humane number is blank."
        : t.text.startsWith("No. _")
          ? "The rating certificate number is blank."
          : "A line still has a blank.",
      blockId: t.blockId,
      fix: { finishRoll: true },
      ...citations.legal,
    });
  }
  const harmed = texts.find((t) => /no animals were harmed/i.test(t.text));
  if (harmed && !texts.some((t) => /american humane/i.test(t.text))) {
    out.push({
      rule: "humane-mark",
      severity: "info",
      message: "“No animals were harmed” is American Humane's registered mark. It goes only on a film they monitored.",
      ask: "Did American Humane monitor this film?",
      blockId: harmed.blockId,
      ...citations.humane,
    });
  }
  out.push(...endingLogoFindings(roll));
  return out;
}
