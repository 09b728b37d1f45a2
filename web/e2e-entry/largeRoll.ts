// The large roll of the layout benchmarks (500 blocks, 5,000 names built from
// the starter templates), shared by the Node run and the window run.
import { buildNewRoll, copyBlock, newId, newRollConfig, type Block, type PairRow, type Roll } from "../src/model";

export const BLOCKS = 500;
export const NAMES = 5000;

export function largeRoll(): Roll {
  const config = newRollConfig("film");
  const base = buildNewRoll({ config, kind: "full" });
  const templates = (["full", "simple", "episode", "episodeSimple"] as const).flatMap(
    (kind) => buildNewRoll({ config, kind }).blocks,
  );
  const blocks: Block[] = [];
  for (let i = 0; blocks.length < BLOCKS; i++) blocks.push(copyBlock(templates[i % templates.length]));
  const listBlocks = blocks.filter((b) => b.type === "pairs" || b.type === "names");
  let person = 0;
  listBlocks.forEach((b, i) => {
    const count = Math.floor(NAMES / listBlocks.length) + (i < NAMES % listBlocks.length ? 1 : 0);
    if (b.type === "names") {
      b.rows = Array.from({ length: count }, () => ({ id: newId("r"), name: `Person Number ${++person}` }));
      return;
    }
    // Role runs of 1 to 8 names, so every way of setting pairs is used.
    const rows: PairRow[] = [];
    for (let run = 0; rows.length < count; run++) {
      const size = 1 + ((run * 5 + i) % 8);
      for (let k = 0; k < size && rows.length < count; k++) {
        rows.push({ id: newId("r"), role: k === 0 ? `Department Role ${run}` : "", name: `Person Number ${++person}` });
      }
    }
    b.rows = rows;
    if (i % 3 === 0) b.byCredit = true;
  });
  return { ...base, blocks };
}

// The large roll's numbered names are all a letter or two apart, a near spelling
// for every pair of them; names of random syllables are as rare a near pair as on a real roll.
export function withMadeUpNames(roll: Roll): Roll {
  let seed = 11;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const syllables = "ka lo mi ra ve to su ne di ba po ler an es ton wick mar gen ius hal".split(" ");
  const word = (parts: number) => {
    let w = "";
    for (let i = 0; i < parts; i++) w += syllables[Math.floor(random() * syllables.length)];
    return w.charAt(0).toUpperCase() + w.slice(1);
  };
  const blocks = roll.blocks.map((b) =>
    b.type === "pairs" || b.type === "names"
      ? ({ ...b, rows: b.rows.map((r) => ({ ...r, name: `${word(2)} ${word(3)}` })) } as Block)
      : b,
  );
  return { ...roll, blocks };
}
