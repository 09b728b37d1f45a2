// Stand-in for the logo treatment keys until they land: untreated sources, no
// treatment, even factors of 1.

import type { LogoBlock, StyleSheet } from "../model";

export interface LogoTreatment {
  key: boolean;
  tone?: "white" | "black" | "gray" | "text";
  color?: string;
}

export function logoTreatment(_block: LogoBlock, _styles: StyleSheet): LogoTreatment | null {
  return null;
}

export function treatedImageKey(src: string, _treatment: LogoTreatment | null): string {
  return src;
}

export function evenSizeFactors(aspects: readonly number[]): number[] {
  return aspects.map(() => 1);
}
