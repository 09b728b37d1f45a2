// Record ids: prefix, a per-run counter, "_" and five random base-36 characters.
// The counter restarts with every run, so ids from earlier runs (and other
// installations) only stay apart through the random part.

const BASE36 = "0123456789abcdefghijklmnopqrstuvwxyz";
// 252 is the largest multiple of 36 below 256: bytes at or above it are redrawn
// so every character is equally likely.
const UNBIASED_LIMIT = 252;

let counter = 0;

export function randomBase36(length: number): string {
  let out = "";
  const bytes = new Uint8Array(length * 2);
  while (out.length < length) {
    crypto.getRandomValues(bytes);
    for (const b of bytes) {
      if (b >= UNBIASED_LIMIT) continue;
      out += BASE36[b % 36];
      if (out.length === length) break;
    }
  }
  return out;
}

export function newId(prefix = "x"): string {
  counter += 1;
  return `${prefix}${counter}_${randomBase36(5)}`;
}
