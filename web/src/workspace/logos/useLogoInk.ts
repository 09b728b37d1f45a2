// Fills in the measured ink boxes of logos whose grid keys, tones or evens
// them. Each source is asked for once while the editor is mounted.

import { useEffect, useRef } from "react";
import type { InkBox, RollAction } from "../../edit/actionTypes";
import { logosNeedingInk } from "../../model/logoInk";
import type { Roll } from "../../model/roll";
import { measureInk } from "../../render/pictures";

export type MeasureInk = (src: string) => Promise<InkBox | null>;

/** Measures every source; a failed measurement counts as none. */
export async function measureLogoInk(sources: readonly string[], measure: MeasureInk): Promise<Record<string, InkBox>> {
  const boxes = await Promise.all(sources.map((src) => measure(src).catch(() => null)));
  const out: Record<string, InkBox> = {};
  sources.forEach((src, i) => {
    const box = boxes[i];
    if (box) out[src] = box;
  });
  return out;
}

export function useLogoInk(roll: Roll, dispatch: (action: RollAction) => void, measure: MeasureInk = measureInk): void {
  const asked = useRef(new Set<string>());
  const blocks = roll.blocks;
  useEffect(() => {
    const sources = logosNeedingInk(roll, asked.current);
    if (sources.length === 0) return;
    for (const src of sources) asked.current.add(src);
    void measureLogoInk(sources, measure).then((ink) => {
      if (Object.keys(ink).length > 0) dispatch({ type: "setLogoInk", ink });
    });
    // Only a change of blocks can bring new logos; the roll's other keys do not matter here.
  }, [blocks]);
}
