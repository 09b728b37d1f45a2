// Where the spell checker gets its word list: a loader registered at start-up
// (the system's word list), asked on the checker's first need.

export type WordListLoader = () => Promise<string | null>;

let loader: WordListLoader | null = null;
let generation = 0;

// Registering a loader drops what an earlier one gave.
export function registerWordListLoader(next: WordListLoader): void {
  loader = next;
  generation++;
}

export function wordListLoader(): { loader: WordListLoader | null; generation: number } {
  return { loader, generation };
}
