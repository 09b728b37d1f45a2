// Layout documents from roll blocks: resolved and scaled styles, how each block's
// rows are set, spacing before blocks, split lanes and pinned pictures.

import {
  blockGroups,
  gridColumnsFor,
  gutterPairMax,
  isHeadingShown,
  listSeparator,
  logoGridRowSizes,
  logoGridSlots,
  longCardRunNames,
  longRunNames,
  nameSeparators,
  referenceHeight,
  resolveTextStyle,
  roleRuns,
  runMeasure,
  runsPerLine,
  type Block,
  type CardBlock,
  type LogoBlock,
  type NamesBlock,
  type PairRow,
  type PairsBlock,
  type Roll,
  type RollConfig,
  type RollLayout,
  type RoleRun,
  type SongBlock,
  type SplitSettings,
  type StyleSheet,
  type TextBlock,
  type TextStyle,
} from "../model";
import { splitLanes } from "./geometry";
import { evenSizeFactors, logoTreatment, treatedImageKey } from "../model";
import { lineHeightOf, scaleStyle } from "./measure";
import { markRun, notePieces } from "./reuse";
import { songLines } from "./songs";
import type {
  GutterPairItem,
  LaneBox,
  LayoutDoc,
  LayoutItem,
  LineRef,
  LogoGridEntry,
  LogoGridItem,
  RefText,
  RunPiece,
  StyledText,
} from "./types";

export interface BuildOptions {
  pad?: boolean;
  gapScale?: number;
  splits?: Record<string, SplitSettings>;
  stripLeadingSpace?: boolean;
}

/** Space between songs when the block sets none. */
export const songLineGap = 148;

const headWords =
  /(?<![\p{L}\p{Nd}])(heads?|hod|key|supervis\p{L}*|chief|lead|foreman|forewoman|forepersons?|coordinators?|managers?|designers?|directors?|producers?|gaffer|best boy|department head|captain)(?![\p{L}\p{Nd}])/iu;

/** Role runs a document needs before department heads are set apart. */
const splitHeadsRuns = 30;

export function isDepartmentHeadRole(role: string): boolean {
  return headWords.test(role);
}

interface Ctx {
  config: RollConfig;
  styles: StyleSheet;
  layout: RollLayout;
  k: number;
  u: number;
  /** Role runs of every pairs block of the document. */
  docRuns: number;
  lane?: LaneBox;
}

function frameScale(config: RollConfig): number {
  const cs = config.contentScale;
  return (config.height / referenceHeight) * (typeof cs === "number" && cs > 0 ? cs : 1);
}

function style(ctx: Ctx, key: string, override?: Partial<TextStyle>): TextStyle {
  return scaleStyle(resolveTextStyle(ctx.styles, { style: key, override }), ctx.k);
}

function isBlank(text: string | undefined): boolean {
  return (text ?? "").trim() === "";
}

// ---------------------------------------------------------------- pairs

function nameRef(block: PairsBlock, row: PairRow): LineRef {
  return { k: "name", block: block.id, row: row.id, field: "name" };
}

function roleRef(block: PairsBlock, row: PairRow): LineRef {
  return { k: "role", block: block.id, row: row.id, field: "role" };
}

interface PairStyles {
  roleTs: TextStyle;
  nameTs: TextStyle;
  sep: string;
}

function filledRuns(rows: readonly PairRow[]): RoleRun[] {
  return roleRuns(rows)
    .map((r) => ({ ...r, names: r.names.filter((n) => !isBlank(n.name)) }))
    .filter((r) => r.names.length > 0);
}

function runRole(run: RoleRun): string {
  return (run.title?.role ?? "").trim();
}

function stackedItems(block: PairsBlock, s: PairStyles): LayoutItem[] {
  const runs = filledRuns(block.rows);
  return runs.map((run, i) => ({
    type: "runs",
    blockId: block.id,
    ...(run.title ? { head: { text: runRole(run), ts: s.roleTs, ref: roleRef(block, run.title) } } : {}),
    items: run.names.map((row) => ({ text: row.name, ts: s.nameTs, ref: nameRef(block, row), join: s.sep })),
    ...(i < runs.length - 1 ? { apart: true } : {}),
  }));
}

function runinItems(block: PairsBlock, s: PairStyles): LayoutItem[] {
  const bullet = nameSeparators.bullet.text;
  const pieces: RunPiece[] = [];
  for (const run of filledRuns(block.rows)) {
    if (run.title) {
      pieces.push({ text: runRole(run), ts: s.roleTs, ref: roleRef(block, run.title), join: bullet });
    }
    run.names.forEach((row, i) => {
      const piece: RunPiece = { text: row.name, ts: s.nameTs, ref: nameRef(block, row) };
      if (i === 0 && run.title) {
        piece.glue = true;
        piece.join = " ";
        piece.joinTs = s.roleTs;
      } else piece.join = i === 0 ? bullet : s.sep;
      pieces.push(piece);
    });
  }
  return [{ type: "runs", blockId: block.id, items: pieces }];
}

function pairsOfRun(block: PairsBlock, run: RoleRun, s: PairStyles, onePerName: boolean): GutterPairItem[] {
  const role = runRole(run);
  const first = run.names[0];
  const base = (row: PairRow, withRole: boolean): GutterPairItem => ({
    type: "gutter-pair",
    blockId: block.id,
    role: withRole ? role : "",
    roleTs: s.roleTs,
    name: row.name,
    nameTs: s.nameTs,
    ...(withRole && run.title ? { roleRef: roleRef(block, run.title) } : {}),
    nameRef: nameRef(block, row),
  });
  if (onePerName) return run.names.map((row, i) => base(row, i === 0));
  const rest = run.names.slice(1);
  return [
    {
      ...base(first, true),
      more: { names: rest.map((r) => r.name), refs: rest.map((r) => nameRef(block, r)), sep: s.sep },
    },
  ];
}

function byCreditItems(ctx: Ctx, block: PairsBlock, s: PairStyles, out: LayoutItem[]): void {
  const onCard = block.card !== undefined;
  const limit = onCard ? longCardRunNames : longRunNames;
  const runs = filledRuns(block.rows);
  const long = runs.map((r) => r.names.length > limit);
  const list = long.slice();
  // A stretch of at most two short runs between long ones is set as lists too.
  for (let i = 0; i < runs.length;) {
    if (long[i]) {
      i++;
      continue;
    }
    let j = i;
    while (j < runs.length && !long[j]) j++;
    if (i > 0 && j < runs.length && j - i <= 2) for (let t = i; t < j; t++) list[t] = true;
    i = j;
  }
  const D = (lineHeightOf(s.nameTs) + (block.lineGap ?? ctx.layout.blockGap) * ctx.u) / 2;
  const spacer = (): LayoutItem => ({ type: "spacer", height: D });
  let heads = 0;
  while (heads < runs.length && isDepartmentHeadRole(runRole(runs[heads]))) heads++;
  const splitHeads = ctx.docRuns >= splitHeadsRuns && heads >= 2 && runs.length - heads > 4;
  const gridLists = onCard ? block.lists !== "paragraph" : block.lists === "grid";
  runs.forEach((run, i) => {
    if (splitHeads && i === heads && !list[i - 1] && !list[i]) out.push(spacer());
    if (!list[i]) {
      out.push(...pairsOfRun(block, run, s, onCard || run.names.length <= gutterPairMax));
      return;
    }
    const prev = out[out.length - 1];
    if (prev === undefined || (prev.type !== "spacer" && prev.type !== "section-header")) out.push(spacer());
    const head = run.title ? { text: runRole(run), ts: s.roleTs, ref: roleRef(block, run.title) } : undefined;
    if (long[i] && gridLists) {
      out.push({ type: "runs", blockId: block.id, ...(head ? { head } : {}), items: [] });
      out.push({
        type: "grid",
        blockId: block.id,
        across: true,
        columns: gridColumnsFor(run.names.length),
        cells: run.names.map((row) => ({ lines: [{ text: row.name, ts: s.nameTs, ref: nameRef(block, row) }] })),
        ...(block.colSpacing !== undefined ? { spacingPct: block.colSpacing } : {}),
      });
    } else {
      out.push({
        type: "runs",
        blockId: block.id,
        ...(head ? { head } : {}),
        measure: runMeasure,
        perLine: runsPerLine,
        items: run.names.map((row) => ({ text: row.name, ts: s.nameTs, ref: nameRef(block, row), join: s.sep })),
      });
    }
    out.push(spacer());
  });
  const last = out[out.length - 1];
  const before = out[out.length - 2];
  if (last?.type === "spacer" && before !== undefined && before.type !== "spacer") out.pop();
}

function pairsItems(ctx: Ctx, block: PairsBlock, out: LayoutItem[]): void {
  const s: PairStyles = {
    roleTs: style(ctx, block.roleStyleRef || "role", block.roleStyle),
    nameTs: style(ctx, block.styleRef || "name", block.style),
    sep: nameSeparators[listSeparator(block)].text,
  };
  if (block.inline === "stacked") out.push(...stackedItems(block, s));
  else if (block.inline === "runin") out.push(...runinItems(block, s));
  else if (block.byCredit) byCreditItems(ctx, block, s, out);
  else if ((block.columns ?? 1) > 1) {
    const cells: { lines: RefText[] }[] = [];
    for (const row of block.rows) {
      const name = { text: row.name, ts: s.nameTs, ref: nameRef(block, row) };
      if (isBlank(row.role) && cells.length > 0) cells[cells.length - 1].lines.push(name);
      else {
        const lines: RefText[] = [];
        if (!isBlank(row.role)) lines.push({ text: row.role, ts: s.roleTs, ref: roleRef(block, row) });
        lines.push(name);
        cells.push({ lines });
      }
    }
    out.push({
      type: "grid",
      blockId: block.id,
      columns: block.columns ?? 1,
      cells,
      ...(block.colSpacing !== undefined ? { spacingPct: block.colSpacing } : {}),
    });
  } else {
    for (const row of block.rows) {
      out.push({
        type: "gutter-pair",
        blockId: block.id,
        role: row.role,
        roleTs: s.roleTs,
        name: row.name,
        nameTs: s.nameTs,
        roleRef: roleRef(block, row),
        nameRef: nameRef(block, row),
      });
    }
  }
}

// ---------------------------------------------------------------- other types

function namesItems(ctx: Ctx, block: NamesBlock, out: LayoutItem[]): void {
  const ts = style(ctx, block.styleRef || "name", block.style);
  const rows = block.rows.filter((r) => !isBlank(r.name));
  const ref = (id: string): LineRef => ({ k: "name", block: block.id, row: id, field: "name" });
  if (block.inline !== undefined) {
    out.push({
      type: "inline",
      blockId: block.id,
      items: rows.map((r) => r.name),
      ts,
      sep: nameSeparators[block.separator ?? "bullet"].text,
      ref: { k: "inlineList", block: block.id },
    });
  } else if ((block.columns ?? 1) > 1) {
    out.push({
      type: "grid",
      blockId: block.id,
      columns: block.columns ?? 1,
      cells: rows.map((r) => ({ lines: [{ text: r.name, ts, ref: ref(r.id) }] })),
      ...(block.colSpacing !== undefined ? { spacingPct: block.colSpacing } : {}),
    });
  } else {
    out.push({
      type: "full-width",
      blockId: block.id,
      lines: rows.map((r) => r.name),
      ts,
      refs: rows.map((r) => ref(r.id)),
    });
  }
}

function cardItems(ctx: Ctx, block: CardBlock, out: LayoutItem[]): void {
  const lines: RefText[] = [];
  const hasLabel = !isBlank(block.label);
  if (hasLabel) {
    lines.push({
      text: block.label,
      ts: style(ctx, "cardLabel", block.style),
      ref: { k: "cardLabel", block: block.id },
    });
  }
  const ts = style(ctx, block.styleRef || "cardName", block.style);
  block.lines.forEach((text, index) => {
    lines.push({ text, ts, ref: { k: hasLabel ? "cardLine" : "legal", block: block.id, index } });
  });
  out.push({
    type: "single-card",
    blockId: block.id,
    lines,
    ...(block.boxWidth !== undefined ? { boxPct: block.boxWidth } : {}),
  });
}

function textItems(ctx: Ctx, block: TextBlock, out: LayoutItem[]): void {
  const ts = style(ctx, block.styleRef || "text", block.style);
  out.push({
    type: "single-card",
    blockId: block.id,
    lines: block.lines.map((text, index) => ({ text, ts, ref: { k: "legal", block: block.id, index } })),
    ...(block.boxWidth !== undefined ? { boxPct: block.boxWidth } : {}),
  });
}

function songItems(ctx: Ctx, block: SongBlock, out: LayoutItem[]): void {
  const titleTs = style(ctx, block.styleRef || "song", block.style);
  const detailsTs = style(ctx, block.detailsStyleRef || "songDetails", block.detailsStyle);
  const rowGap = (block.lineGap ?? songLineGap) * ctx.u;
  const show = block.showPublishers !== false;
  const cells = block.rows.map((row) => songLines(row, titleTs, detailsTs, block.id, show));
  if ((block.columns ?? 1) > 1) {
    out.push({
      type: "grid",
      blockId: block.id,
      columns: block.columns,
      cells: cells.map((lines) => ({ lines })),
      rowGap,
    });
    return;
  }
  cells.forEach((lines, i) => {
    out.push({
      type: "single-card",
      blockId: block.id,
      lines,
      ...(i < cells.length - 1 ? { gapAfter: rowGap } : {}),
    });
  });
}

function captionMap(ctx: Ctx, map: Record<string, string> | undefined): Record<number, StyledText[]> | undefined {
  if (!map) return undefined;
  const ts = style(ctx, "role");
  const out: Record<number, StyledText[]> = {};
  for (const [cell, text] of Object.entries(map)) {
    const lines = (text ?? "")
      .split(/\r?\n/)
      .map((l) => l.trim())
      .filter((l) => l !== "");
    if (lines.length > 0) out[Number(cell)] = lines.map((t) => ({ text: t, ts }));
  }
  return out;
}

function logoItems(ctx: Ctx, block: LogoBlock, inSplit: boolean, out: LayoutItem[]): void {
  const picture = block.picture === true;
  const H = block.logoHeight * ctx.k;
  const slots = logoGridSlots(block.logos, block.columns, block.gridRows ?? 1, block.cells);
  const treatment = logoTreatment(block, ctx.styles);
  const inkCrops = !picture && (treatment !== null || block.evenSizes === true);
  const placed: { logo: (typeof block.logos)[number]; cell: number; aspect: number }[] = [];
  slots.forEach((logo, cell) => {
    if (!logo) return;
    const ink = inkCrops ? logo.ink : undefined;
    const iw = ink ? ink[2] : 1;
    const ih = ink ? ink[3] : 1;
    const aspect = (logo.imgWidth * iw) / Math.max(1e-9, logo.imgHeight * ih);
    placed.push({ logo, cell, aspect: Number.isFinite(aspect) && aspect > 0 ? aspect : 1 });
  });
  const factors = block.evenSizes && !picture ? evenSizeFactors(placed.map((p) => p.aspect)) : undefined;
  const items: LogoGridEntry[] = placed.map((p, i) => {
    const height = H * (factors?.[i] ?? 1);
    const entry: LogoGridEntry = {
      id: p.logo.id,
      src: treatedImageKey(p.logo.src, treatment),
      w: Math.round(p.aspect * height),
      h: Math.round(height),
      cell: p.cell,
    };
    if (inkCrops && p.logo.ink) entry.crop = [...p.logo.ink];
    return entry;
  });
  const item: LogoGridItem = {
    type: "logo-grid",
    blockId: block.id,
    columns: block.columns,
    items,
    gapX: block.gapX * ctx.k,
    gapY: block.gapY * ctx.u,
    gridRows: block.gridRows ?? 1,
    emptyCellW: H * 2.4,
    emptyCellH: H,
    radius: (block.corner ?? 0) * ctx.k,
  };
  if (block.align) item.align = block.align;
  if (block.cells !== undefined && !picture)
    item.rowSizes = logoGridRowSizes(block.columns, block.logos.length, block.cells);
  if (!picture) {
    const above = captionMap(ctx, block.captions);
    const below = captionMap(ctx, block.captionsBelow);
    if (above) item.captions = above;
    if (below) item.captionsBelow = below;
  } else {
    item.picture = true;
    item.fit = block.fit ?? (inSplit ? "fill" : "fit");
  }
  out.push(item);
}

// ---------------------------------------------------------------- blocks

function isMarker(item: LayoutItem): boolean {
  return item.type === "spacer" || item.type === "pictures" || item.type === "split";
}

function blockItems(ctx: Ctx, block: Block, inSplit: boolean): LayoutItem[] {
  const out: LayoutItem[] = [];
  const shown = isHeadingShown(block, ctx.layout);
  const space =
    block.spaceBefore ??
    (shown && ctx.layout.headingAbove !== undefined ? ctx.layout.headingAbove : ctx.layout.sectionGap);
  if (space > 0) out.push({ type: "spacer", height: space * ctx.u });
  if (shown) {
    out.push({
      type: "section-header",
      blockId: block.id,
      text: block.heading,
      ts: style(ctx, block.headingStyleRef || "heading", block.headingStyle),
      ref: { k: "heading", block: block.id },
    });
  }
  switch (block.type) {
    case "pairs":
      pairsItems(ctx, block, out);
      break;
    case "names":
      namesItems(ctx, block, out);
      break;
    case "card":
      cardItems(ctx, block, out);
      break;
    case "text":
      textItems(ctx, block, out);
      break;
    case "song":
      songItems(ctx, block, out);
      break;
    case "logo":
      logoItems(ctx, block, inSplit, out);
      break;
  }
  if (block.lineGap !== undefined) {
    const gap = block.lineGap * ctx.u;
    for (const item of out) if (!isMarker(item) && item.gapAfter === undefined) item.gapAfter = gap;
  }
  const pinned = pinnedPictures(ctx, block);
  if (pinned) out.push(pinned);
  return out;
}

function pinnedPictures(ctx: Ctx, block: Block): LayoutItem | undefined {
  const items = (block.pictures ?? [])
    .filter((p) => p.src && p.imgHeight > 0 && p.height > 0)
    .map((p) => {
      const h = p.height * ctx.k;
      return {
        id: p.id,
        src: p.src,
        cx: p.x * ctx.config.width,
        dy: p.y * ctx.k,
        w: Math.round((p.imgWidth * h) / p.imgHeight),
        h,
        radius: (p.corner ?? 0) * ctx.k,
      };
    });
  return items.length > 0 ? { type: "pictures", blockId: block.id, items } : undefined;
}

function dropLeadingSpacer(items: LayoutItem[]): number {
  if (items[0]?.type !== "spacer") return 0;
  return (items.shift() as { height: number }).height;
}

const runCounts = new WeakMap<Block, number>();

function countRuns(blocks: readonly Block[]): number {
  let n = 0;
  for (const b of blocks) {
    if (b.type !== "pairs") continue;
    let own = runCounts.get(b);
    if (own === undefined) runCounts.set(b, (own = filledRuns(b.rows).length));
    n += own;
  }
  return n;
}

// A block's items outside splits, kept while the block object lives and the
// roll's styles, layout and scale stay the same: editing one block builds only
// its own, and the others keep their item and style objects, which the
// engine's reuse of laid-out blocks goes by. Kept items are never changed. A
// by-credit block sets department heads apart by the document's run count, so
// it keeps its items for the roll's document and for itself alone.
interface KeptItems {
  styles: StyleSheet;
  layout: RollLayout;
  k: number;
  u: number;
  width: number;
  heads: boolean;
  items: readonly LayoutItem[];
}

const keptItems = new WeakMap<Block, KeptItems[]>();
const keptPerBlock = 2;

function keptBlockItems(ctx: Ctx, block: Block): readonly LayoutItem[] {
  const heads = block.type === "pairs" && block.byCredit === true && ctx.docRuns >= splitHeadsRuns;
  const mine = keptItems.get(block) ?? [];
  const had = mine.find(
    (h) =>
      h.styles === ctx.styles &&
      h.layout === ctx.layout &&
      h.k === ctx.k &&
      h.u === ctx.u &&
      h.width === ctx.config.width &&
      h.heads === heads,
  );
  if (had) return had.items;
  const items = blockItems(ctx, block, false);
  markRun(items);
  const kept = { styles: ctx.styles, layout: ctx.layout, k: ctx.k, u: ctx.u, width: ctx.config.width, heads, items };
  keptItems.set(block, [kept, ...mine].slice(0, keptPerBlock));
  return items;
}

// The scaled spacing of a document, one object per roll layout and scale, so
// that documents of the same roll share it.
const scaledLayouts = new WeakMap<RollLayout, { k: number; g: number; scaled: RollLayout }[]>();

function scaledLayout(layout: RollLayout, k: number, g: number): RollLayout {
  let mine = scaledLayouts.get(layout);
  if (!mine) scaledLayouts.set(layout, (mine = []));
  const had = mine.find((s) => s.k === k && s.g === g);
  if (had) return had.scaled;
  const scaled = {
    ...layout,
    gutterGap: layout.gutterGap * k,
    blockGap: layout.blockGap * k * g,
    sectionGap: layout.sectionGap * k,
    headingGap: layout.headingGap * k * g,
  };
  mine.unshift({ k, g, scaled });
  mine.length = Math.min(mine.length, 3);
  return scaled;
}

export function buildLayoutDoc(
  blocks: readonly Block[],
  config: RollConfig,
  styles: StyleSheet,
  layout: RollLayout,
  options: BuildOptions = {},
): LayoutDoc {
  const k = frameScale(config);
  const g = typeof options.gapScale === "number" && Number.isFinite(options.gapScale) ? options.gapScale : 1;
  const ctx: Ctx = { config, styles, layout, k, u: k * g, docRuns: countRuns(blocks) };
  const items: LayoutItem[] = [];
  // Where each block's kept items stand, so a copy elsewhere can be sent the blocks it lacks.
  const keptAt: [number, readonly LayoutItem[]][] = [];
  if (options.pad) items.push({ type: "spacer", height: config.height });
  blockGroups(blocks).forEach((group, gi) => {
    const strip = gi === 0 && options.stripLeadingSpace === true;
    const splitId = group[0].split?.id;
    if (splitId === undefined) {
      for (const [bi, block] of group.entries()) {
        const kept = keptBlockItems(ctx, block);
        if (strip && bi === 0) {
          const own = [...kept];
          dropLeadingSpacer(own);
          for (const item of own) items.push(item);
        } else {
          keptAt.push([items.length, kept]);
          for (const item of kept) items.push(item);
        }
      }
      return;
    }
    const settings = options.splits?.[splitId] ?? {};
    const lanes = splitLanes(settings, config.width);
    const sideItems = (lane: "left" | "right"): { items: LayoutItem[]; lead: number } => {
      const box = lane === "left" ? lanes.left : lanes.right;
      const out: LayoutItem[] = [];
      let lead = 0;
      group
        .filter((b) => (b.split?.lane === "right" ? "right" : "left") === lane)
        .forEach((block, bi) => {
          const own = blockItems({ ...ctx, lane: box }, block, true);
          if (bi === 0) lead = dropLeadingSpacer(own);
          for (const item of own) if (!isMarker(item)) item.lane = box;
          out.push(...own);
        });
      return { items: out, lead };
    };
    const left = sideItems("left");
    const right = sideItems("right");
    const lead = Math.max(left.lead, right.lead);
    if (lead > 0 && !strip) items.push({ type: "spacer", height: lead });
    items.push({
      type: "split",
      phase: "start",
      id: splitId,
      ...(typeof settings.gap === "number" ? { gap: Math.max(0, settings.gap) * k } : {}),
    });
    items.push(...left.items, { type: "split", phase: "lane", id: splitId }, ...right.items);
    items.push({ type: "split", phase: "end", id: splitId });
  });
  if (options.pad) items.push({ type: "spacer", height: config.height });
  notePieces(items, keptAt);
  return { config, layout: scaledLayout(layout, k, g), blocks: items };
}

export function rollLayoutDoc(roll: Roll): LayoutDoc {
  return buildLayoutDoc(roll.blocks, roll.config, roll.styles, roll.layout, { pad: true, splits: roll.splits });
}
