// Brings a stored roll of any generation to the current schema. Runs on every
// roll that enters the program from storage; it has no error path.

import { newId } from "./ids";
import {
  currentRollVersion,
  defaultLayout,
  defaultRollConfig,
  defaultTextStyle,
  newPictureBlock,
  styleSlotKeys,
  type Block,
  type LogoItem,
  type Roll,
  type RollConfig,
  type RollLayout,
  type TextStyle,
} from "./roll";
import { normaliseSplitOrder } from "./splits";
import { completeStyleSheet } from "./styles";

// Stored JSON of unknown shape; every read below checks what it finds.
type Loose = Record<string, any>;

const defaultSectionGap = 84;

function isObject(v: unknown): v is Loose {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function isNumber(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

function clamp(v: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, v));
}

function nonBlank(v: unknown): boolean {
  return typeof v === "string" && v.trim() !== "";
}

/** Card roles once stood as the first line; single pictures predate logo grids. */
export function upgradeLegacyBlock(block: Loose): Loose {
  if (block.type === "card" && typeof block.label !== "string") {
    const lines: unknown[] = Array.isArray(block.lines) ? block.lines : [];
    if (lines.length > 1) return { ...block, label: lines[0], lines: lines.slice(1) };
    return { ...block, label: "", lines };
  }
  if (block.type === "logo" && !("logos" in block)) {
    const height = isNumber(block.imgHeight) ? block.imgHeight : 0;
    const scale = isNumber(block.scale) ? block.scale : 1;
    const logoHeight = Math.round(height * scale) || 100;
    const out: Loose = {
      id: block.id,
      type: "logo",
      heading: typeof block.heading === "string" ? block.heading : "",
      showHeading: typeof block.showHeading === "boolean" ? block.showHeading : false,
      spaceBefore: isNumber(block.spaceBefore) ? block.spaceBefore : 60,
      logos: block.src
        ? [
            {
              id: newId("r"),
              src: block.src,
              imgWidth: isNumber(block.imgWidth) ? block.imgWidth : 0,
              imgHeight: height,
            },
          ]
        : [],
      columns: 1,
      gridRows: 1,
      logoHeight,
      gapX: 60,
      gapY: 40,
    };
    if (block.card !== undefined) out.card = block.card;
    if (block.style !== undefined) out.style = block.style;
    return out;
  }
  return block;
}

/** Older rolls stored sizes in output pixels; k takes them to reference pixels. */
export function scaleRollToReference<T extends Pick<Roll, "styles" | "layout" | "blocks">>(roll: T, k: number): T {
  if (!(k > 0) || k === 1) return roll;
  const f = (x: number) => Math.round(x * k);
  const styles: Record<string, TextStyle> = {};
  for (const [key, style] of Object.entries(roll.styles)) {
    styles[key] = isNumber(style.fontSize) ? { ...style, fontSize: f(style.fontSize) } : style;
  }
  const layout: Loose = { ...roll.layout };
  if (isNumber(layout.gutterGap)) layout.gutterGap = f(layout.gutterGap);
  if (isNumber(layout.blockGap)) layout.blockGap = f(layout.blockGap);
  layout.headingGap = f(isNumber(layout.headingGap) ? layout.headingGap : 0);
  if (!isNumber(layout.sectionGap)) layout.sectionGap = defaultSectionGap;
  const blocks = roll.blocks.map((b) => {
    const out: Loose = { ...b };
    if (isNumber(out.spaceBefore)) out.spaceBefore = f(out.spaceBefore);
    if (isObject(out.style) && isNumber(out.style.fontSize))
      out.style = { ...out.style, fontSize: f(out.style.fontSize) };
    if (out.type === "logo") {
      for (const key of ["logoHeight", "gapX", "gapY"]) if (isNumber(out[key])) out[key] = f(out[key]);
    }
    return out as Block;
  });
  return { ...roll, styles, layout, blocks };
}

function styleFromGlobal(global: Loose): TextStyle {
  return {
    ...defaultTextStyle,
    fontFamily: typeof global.fontFamily === "string" ? global.fontFamily : defaultTextStyle.fontFamily,
    fontSize: isNumber(global.fontSize) ? global.fontSize : 34,
    leading: isNumber(global.leading) ? global.leading : defaultTextStyle.leading,
    color: typeof global.color === "string" ? global.color : defaultTextStyle.color,
  };
}

/** Lanes beside a picture became splits: the lane's block and the picture share one split. */
function lanesToSplits(blocks: Loose[], splits: Loose): Loose[] {
  const out: Loose[] = [];
  for (const block of blocks) {
    if (!isObject(block.lane)) {
      out.push(block);
      continue;
    }
    const { lane, ...rest } = block;
    const at = lane.at === "right" ? "right" : "left";
    const w = clamp(isNumber(lane.width) ? lane.width : 50, 20, 80);
    const id = newId("s");
    splits[id] = { ratio: at === "left" ? w : 100 - w };
    out.push({ ...rest, split: { id, lane: at } });
    if (isObject(lane.picture)) {
      const p = clamp(isNumber(lane.pictureSize) ? lane.pictureSize : 100, 10, 100) / 100;
      const picture: Loose = newPictureBlock(lane.picture as LogoItem);
      picture.logoHeight = Math.round(1600 * p);
      picture.split = { id, lane: at === "left" ? "right" : "left" };
      out.push(picture);
    }
  }
  return normaliseSplitOrder(out as Block[]) as Loose[];
}

function completeConfig(config: unknown): RollConfig {
  const out: Loose = structuredClone(defaultRollConfig);
  if (isObject(config)) {
    for (const [k, v] of Object.entries(config)) if (v !== undefined) out[k] = v;
  }
  return out as RollConfig;
}

const requiredSpacings = ["gutterGap", "blockGap", "sectionGap", "headingGap"] as const;

function completeLayout(layout: unknown): RollLayout {
  const out: Loose = isObject(layout) ? { ...layout } : {};
  for (const key of requiredSpacings) if (!isNumber(out[key])) out[key] = defaultLayout[key];
  return out as RollLayout;
}

export function migrateRoll(stored: unknown): Roll {
  const src: Loose = isObject(stored) ? structuredClone(stored) : {};

  // 1. Blocks.
  const storedBlocks: unknown[] = Array.isArray(src.blocks) ? src.blocks : [];
  // A block without a text heading counts as having an empty one.
  let blocks: Loose[] = storedBlocks
    .filter(isObject)
    .map(upgradeLegacyBlock)
    .map((b) => (typeof b.heading === "string" ? b : { ...b, heading: "" }));

  // 2. A roll without styles and layout had one global style.
  let roll: Loose;
  if (isObject(src.styles) && isObject(src.layout)) {
    roll = { ...src, blocks };
  } else {
    const global = isObject(src.globalStyle) ? src.globalStyle : {};
    const s = styleFromGlobal(global);
    const styles: Loose = {};
    for (const key of styleSlotKeys) styles[key] = { ...s };
    roll = {
      config: src.config,
      blocks,
      styles,
      layout: {
        gutterGap: isNumber(global.gutterGap) ? global.gutterGap : 40,
        blockGap: isNumber(global.blockGap) ? global.blockGap : 44,
        sectionGap: defaultSectionGap,
      },
    };
  }

  // 3. Every load completes the style sheet.
  roll.styles = completeStyleSheet(roll.styles);

  // 4. Version-dependent steps, oldest first.
  const v = isNumber(src.version) ? src.version : 0;
  const storedConfig: Loose = isObject(roll.config) ? roll.config : {};

  if (v < 2) {
    const height = isNumber(storedConfig.height) && storedConfig.height !== 0 ? storedConfig.height : 2160;
    roll = scaleRollToReference(roll as Roll, 2160 / height);
  }
  if (!isNumber(roll.layout.sectionGap)) roll.layout = { ...roll.layout, sectionGap: defaultSectionGap };

  blocks = roll.blocks;
  if (v < 3) {
    blocks = blocks.map((b) =>
      isObject(b.card) && b.card.paginate === undefined ? { ...b, card: { ...b.card, paginate: false } } : b,
    );
  }
  if (v < 4) {
    blocks = blocks.map((b) => {
      if (!("phase" in b)) return b;
      const { phase: _old, ...rest } = b;
      return rest;
    });
  }
  if (v < 5) {
    // Older rolls stored the switch the other way round for headings that had text.
    blocks = blocks.map((b) => {
      if (nonBlank(b.heading) && b.showHeading === false) return { ...b, showHeading: true };
      if (!("showHeading" in b)) return b;
      const { showHeading: _old, ...rest } = b;
      return rest;
    });
  }
  if (v < 6) {
    const splits: Loose = isObject(roll.splits) ? { ...roll.splits } : {};
    blocks = lanesToSplits(blocks, splits);
    roll.splits = splits;
  }
  roll.blocks = blocks;
  if (v < 7) {
    const blockGap = isNumber(roll.layout.blockGap) ? roll.layout.blockGap : 0;
    const headingGap = isNumber(roll.layout.headingGap) ? roll.layout.headingGap : 0;
    roll.layout = { ...roll.layout, headingGap: headingGap + blockGap };
  }

  // Every load: speeds in pixels per second become pixels per frame.
  const speed = storedConfig.speed;
  let config = completeConfig(roll.config);
  if (isObject(speed) && speed.kind === "pixelsPerSecond") {
    const fps = isNumber(storedConfig.fps) && storedConfig.fps !== 0 ? storedConfig.fps : 24;
    const pps = isNumber(speed.pixelsPerSecond) ? speed.pixelsPerSecond : 0;
    config = { ...config, speed: { kind: "pixelsPerFrame", pixelsPerFrame: Math.max(1, Math.round(pps / fps)) } };
  }
  roll.config = config;

  // A file written by hand or by another tool may leave out spacings the layout needs.
  roll.layout = completeLayout(roll.layout);

  // A roll from a newer program keeps its higher number.
  roll.version = Math.max(v, currentRollVersion);
  return roll as Roll;
}
