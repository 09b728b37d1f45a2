// Logo treatment as data: which keying and tone a logo block asks for, the image
// keys that carry it after "#ov-logo:", and the even-size factors of a logo row.
// Pure, so the layout engine can name treated pictures without any pixels.
import type { LogoBlock, StyleSheet } from "./roll";

export type TreatmentTone = "white" | "black" | "gray" | "text";

export interface LogoTreatment {
  key: boolean;
  tone?: TreatmentTone;
  color?: string;
}

export const treatedKeyMark = "#ov-logo:";
export const defaultToneColor = "#ebebeb";
export const hexColor = /^#[0-9a-f]{6}$/i;
const namedTones: readonly string[] = ["white", "black", "gray"];

export function logoTreatment(
  block: Pick<LogoBlock, "picture" | "tone" | "keyBackground">,
  styles: StyleSheet,
): LogoTreatment | null {
  if (block.picture) return null;
  if (!block.tone && !block.keyBackground) return null;
  if (block.tone === "text") {
    const c = styles.name?.color;
    return {
      key: true,
      tone: "text",
      color: typeof c === "string" && hexColor.test(c) ? c.toLowerCase() : defaultToneColor,
    };
  }
  if (block.tone === "white" || block.tone === "black" || block.tone === "gray") return { key: true, tone: block.tone };
  return { key: true };
}

export function treatedImageKey(src: string, t: LogoTreatment | null | undefined): string {
  if (!t || (!t.key && !t.tone)) return src;
  if (t.tone === "text") return `${src}${treatedKeyMark}text:${t.color ?? defaultToneColor}`;
  if (t.tone) return `${src}${treatedKeyMark}${t.tone}`;
  return `${src}${treatedKeyMark}original`;
}

export function parseTreatedKey(key: string): { src: string; treatment: LogoTreatment } | null {
  const at = key.indexOf(treatedKeyMark);
  if (at < 0) return null;
  const src = key.slice(0, at);
  const rest = key.slice(at + treatedKeyMark.length);
  if (rest.startsWith("text:")) return { src, treatment: { key: true, tone: "text", color: rest.slice(5) } };
  if (namedTones.includes(rest)) return { src, treatment: { key: true, tone: rest as TreatmentTone } };
  return { src, treatment: { key: true } };
}

/** Height factors that bring wide and tall logos towards one visual size. */
export function evenSizeFactors(aspects: readonly number[]): number[] {
  if (aspects.length === 0) return [];
  const sorted = [...aspects].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[mid] : Math.sqrt(sorted[mid - 1] * sorted[mid]);
  return aspects.map((a) => Math.min(1.4, Math.max(0.4, Math.sqrt(median / a))));
}
