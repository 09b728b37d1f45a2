// Card timing: built-in defaults, then the roll's, then the block's own.

import { defaultCardSettings, type Block, type CardSettings, type Roll } from "./roll";

function layDefined(target: CardSettings, partial: Partial<CardSettings> | undefined): void {
  if (!partial) return;
  for (const [k, v] of Object.entries(partial)) {
    // An undefined value never overrides.
    if (v !== undefined) (target as unknown as Record<string, unknown>)[k] = v;
  }
}

export function cardSettingsFor(roll: Pick<Roll, "cardDefaults">, block: Pick<Block, "card">): CardSettings {
  const out: CardSettings = { ...defaultCardSettings };
  layDefined(out, roll.cardDefaults);
  layDefined(out, block.card);
  return out;
}
