// Installed fonts on demand: a family the web view cannot draw yet is fetched
// from the native catalogue once and added as font faces. Loaded and missing
// families, loads in flight and listeners live for the page's life.
import { forgetMeasuredWidths } from "../layout/measure";
import type { Block, Roll } from "../model";
import { genericFontFamilies, rollFallbackFamily } from "../model/styles";
import { base64ToBytes, nativeBridge, type FontFaceData } from "../shell/nativeBridge";

export const probeText = "WM@#gjqQ illustrious 12345";
export const probeFallback = "__orvane_no_such_family__";

const genericFamilies = new Set(genericFontFamilies);

export function isGenericFamily(name: string): boolean {
  return genericFamilies.has(name.trim().toLowerCase());
}

export interface ProbeContext {
  font: string;
  measureText(text: string): { width: number };
}

/** True when the web view draws the family in something other than its fallback. */
export function probeFamily(ctx: ProbeContext, family: string): boolean {
  ctx.font = `72px "${probeFallback}"`;
  const fallback = ctx.measureText(probeText).width;
  ctx.font = `72px ${JSON.stringify(family)}, "${probeFallback}"`;
  const drawn = ctx.measureText(probeText).width;
  return Math.abs(drawn - fallback) > 0.01;
}

/** What the loader needs of the page and the host; tests hand in their own. */
export interface FontEnvironment {
  loadFontFamily(family: string): Promise<FontFaceData[]>;
  /** Whether the web view can draw the family already. */
  isFontInstalled(family: string): boolean;
  /** Builds a face from the bytes, waits for it and adds it to the document's fonts; false when it fails. */
  addFace(
    family: string,
    bytes: Uint8Array,
    descriptors: { weight: string; style: "italic" | "normal" },
  ): Promise<boolean>;
}

export interface FontLoader {
  ensureFontFamily(family: string): Promise<boolean>;
  ensureFonts(families: readonly string[]): Promise<void>;
  missingFonts(): string[];
  isMissing(family: string): boolean;
  clearMissingFonts(): void;
  onFontLoaded(listener: (family: string) => void): () => void;
  onMissingFontsChange(listener: (missing: string[]) => void): () => void;
}

export function createFontLoader(env: FontEnvironment): FontLoader {
  const loaded = new Set<string>();
  const missing = new Set<string>();
  const inFlight = new Map<string, Promise<boolean>>();
  const loadedListeners = new Set<(family: string) => void>();
  const missingListeners = new Set<(missing: string[]) => void>();

  const tellMissing = () => {
    const list = [...missing];
    for (const l of [...missingListeners]) l(list);
  };
  const markMissing = (family: string) => {
    missing.add(family);
    tellMissing();
    return false;
  };

  async function load(family: string): Promise<boolean> {
    let faces: FontFaceData[];
    try {
      faces = await env.loadFontFamily(family);
    } catch {
      return markMissing(family);
    }
    if (!Array.isArray(faces) || faces.length === 0) return markMissing(family);
    const added = await Promise.all(
      faces.map(async (face) => {
        try {
          return await env.addFace(family, base64ToBytes(face.b64), {
            weight: String(face.weight),
            style: face.italic ? "italic" : "normal",
          });
        } catch {
          return false;
        }
      }),
    );
    if (!added.some(Boolean)) return markMissing(family);
    loaded.add(family);
    for (const l of [...loadedListeners]) l(family);
    return true;
  }

  function ensureFontFamily(name: string): Promise<boolean> {
    const family = name.trim();
    if (family === "" || loaded.has(family)) return Promise.resolve(true);
    if (missing.has(family)) return Promise.resolve(false);
    const running = inFlight.get(family);
    if (running) return running;
    if (isGenericFamily(family) || env.isFontInstalled(family)) {
      loaded.add(family);
      return Promise.resolve(true);
    }
    const p = load(family).finally(() => inFlight.delete(family));
    inFlight.set(family, p);
    return p;
  }

  return {
    ensureFontFamily,
    async ensureFonts(families) {
      const distinct = [...new Set(families)];
      // A failing ensure (even one that throws at once) counts as false.
      await Promise.allSettled(distinct.map(async (f) => ensureFontFamily(f)));
    },
    missingFonts: () => [...missing],
    isMissing: (family) => missing.has(family.trim()),
    clearMissingFonts() {
      if (missing.size === 0) return;
      missing.clear();
      tellMissing();
    },
    onFontLoaded(listener) {
      loadedListeners.add(listener);
      return () => loadedListeners.delete(listener);
    },
    onMissingFontsChange(listener) {
      missingListeners.add(listener);
      return () => missingListeners.delete(listener);
    },
  };
}

// ------------------------------------------------------------ the page's loader

type Probe = ProbeContext | null;
let probeCtx: Probe | undefined;

function sharedProbe(): Probe {
  if (probeCtx === undefined) {
    probeCtx =
      typeof OffscreenCanvas === "undefined"
        ? null
        : (new OffscreenCanvas(8, 8).getContext("2d") as unknown as ProbeContext | null);
  }
  return probeCtx;
}

/** Without an off-screen canvas every family counts as drawable. */
export function isFontInstalled(family: string): boolean {
  const ctx = sharedProbe();
  return ctx ? probeFamily(ctx, family) : true;
}

function documentFonts(): FontFaceSet | undefined {
  if (typeof document !== "undefined") return document.fonts;
  return (globalThis as { fonts?: FontFaceSet }).fonts;
}

/** A face as a worker can make it again: the style sheet's source text, or the face's bytes. */
export interface FaceSource {
  family: string;
  source: string | Uint8Array;
  descriptors: FontFaceDescriptors;
}

// Faces the page made from the host's bytes, in the order they were added.
const addedFaces: FaceSource[] = [];

const pageEnvironment: FontEnvironment = {
  loadFontFamily: (family) => nativeBridge.loadFontFamily(family),
  isFontInstalled,
  async addFace(family, bytes, descriptors) {
    const fonts = documentFonts();
    if (typeof FontFace === "undefined" || !fonts) return false;
    const face = new FontFace(family, bytes as Uint8Array<ArrayBuffer>, descriptors);
    await face.load();
    fonts.add(face);
    addedFaces.push({ family, source: bytes, descriptors });
    forgetMeasuredWidths();
    return true;
  },
};

/** Makes the faces in a worker's own font set (a face that fails to load is left out). */
export async function addFaceSources(faces: readonly FaceSource[]): Promise<void> {
  const fonts = documentFonts();
  if (faces.length === 0 || !fonts || typeof FontFace === "undefined") return;
  await Promise.allSettled(
    faces.map(async (f) => {
      const face = new FontFace(f.family, f.source as string | Uint8Array<ArrayBuffer>, f.descriptors);
      await face.load();
      fonts.add(face);
    }),
  );
}

const unquote = (v: string) => v.trim().replace(/^["']|["']$/g, "");

/**
 * Every face the page can measure with besides the installed families: the
 * style sheets' font faces (their addresses made whole) and the faces made
 * from the host's bytes, so that a worker can measure exactly as the page does.
 */
export function pageFaceSources(): FaceSource[] {
  if (typeof document === "undefined") return [...addedFaces];
  const out: FaceSource[] = [];
  for (const sheet of Array.from(document.styleSheets)) out.push(...sheetFaceSources(sheet));
  return [...out, ...addedFaces];
}

// A sheet's faces, read again only when its rules change: workers are sent the
// page's faces with every roll, and walking every rule of the page's style
// sheets took a keystroke milliseconds.
const sheetFaces = new WeakMap<CSSStyleSheet, { rules: number; faces: FaceSource[] }>();

function sheetFaceSources(sheet: CSSStyleSheet): FaceSource[] {
  let rules: CSSRuleList;
  try {
    rules = sheet.cssRules;
  } catch {
    return [];
  }
  const seen = sheetFaces.get(sheet);
  if (seen && seen.rules === rules.length) return seen.faces;
  const base = sheet.href ?? document.baseURI;
  const faces: FaceSource[] = [];
  for (const rule of Array.from(rules)) {
    if (!(rule instanceof CSSFontFaceRule)) continue;
    const st = rule.style;
    const src = st
      .getPropertyValue("src")
      .replace(/url\((["']?)([^"')]+)\1\)/g, (_, _q, u: string) => `url("${new URL(u, base).href}")`);
    const descriptors: FontFaceDescriptors = {};
    const weight = st.getPropertyValue("font-weight");
    const style = st.getPropertyValue("font-style");
    const range = st.getPropertyValue("unicode-range");
    if (weight) descriptors.weight = weight;
    if (style) descriptors.style = style;
    if (range) descriptors.unicodeRange = range;
    faces.push({ family: unquote(st.getPropertyValue("font-family")), source: src, descriptors });
  }
  sheetFaces.set(sheet, { rules: rules.length, faces });
  return faces;
}

const pageLoader = createFontLoader(pageEnvironment);

export const ensureFontFamily = pageLoader.ensureFontFamily;

// The shipped fallback's faces come from the style sheet; a canvas only draws in
// them once they are loaded, so a roll with a missing family waits for them.
let fallbackFaces: Promise<unknown> | null = null;
function loadFallbackFaces(): Promise<unknown> {
  const fonts = documentFonts();
  if (!fonts) return Promise.resolve();
  fallbackFaces ??= Promise.allSettled(["600", "700"].map((w) => fonts.load(`${w} 64px "${rollFallbackFamily}"`))).then(
    () => forgetMeasuredWidths(),
  );
  return fallbackFaces;
}

export async function ensureFonts(families: readonly string[]): Promise<void> {
  await pageLoader.ensureFonts(families);
  if (families.some((f) => pageLoader.isMissing(f))) await loadFallbackFaces();
}
export const missingFonts = pageLoader.missingFonts;
export const isMissingFont = pageLoader.isMissing;
/** Forgets the missing families, so they are looked for again: the installed families may have changed. */
export function clearMissingFonts(): void {
  forgetMeasuredWidths();
  pageLoader.clearMissingFonts();
}
export const onFontLoaded = pageLoader.onFontLoaded;
export const onMissingFontsChange = pageLoader.onMissingFontsChange;

/** The roll faces the application ships; drawable on every machine. */
export const shippedFontFamilies: readonly string[] = [
  rollFallbackFamily,
  "Cinzel",
  "News Cycle",
  "Quattrocento",
  "Rye",
  "Stardos Stencil",
];

/** Families a roll draws with: its style sheet, then each block's overrides. */
export function rollFontFamilies(roll: Pick<Roll, "styles" | "blocks">): string[] {
  const out: string[] = [];
  const seen = new Set<string>();
  const add = (family: unknown) => {
    if (typeof family !== "string") return;
    const f = family.trim();
    if (f === "" || seen.has(f)) return;
    seen.add(f);
    out.push(f);
  };
  for (const style of Object.values(roll.styles ?? {})) add(style?.fontFamily);
  for (const block of roll.blocks ?? []) {
    const b = block as Block;
    add(b.style?.fontFamily);
    add(b.headingStyle?.fontFamily);
    add(b.roleStyle?.fontFamily);
    add(b.detailsStyle?.fontFamily);
  }
  return out;
}

/**
 * Empties the measured widths whenever the document finishes loading font
 * faces (a face named by the style sheet loads when text first asks for it).
 */
export function watchFontLoads(): void {
  const fonts = documentFonts();
  fonts?.addEventListener?.("loadingdone", () => forgetMeasuredWidths());
}
