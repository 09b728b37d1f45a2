// Which logo pictures still need their ink measured: logos of plain logo
// grids that are keyed, toned or evened, and have no box yet.

import type { Roll } from "./roll";

export function logosNeedingInk(roll: Roll, alreadyAsked: ReadonlySet<string> = new Set()): string[] {
  const out = new Set<string>();
  for (const block of roll.blocks) {
    if (block.type !== "logo" || block.picture === true) continue;
    if (!block.tone && !block.keyBackground && !block.evenSizes) continue;
    for (const logo of block.logos) {
      if (!logo.ink && logo.src && !alreadyAsked.has(logo.src)) out.add(logo.src);
    }
  }
  return [...out];
}
