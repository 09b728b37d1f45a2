// Finding a person in a source file: whether a text names them (also surname
// first), the boxes on a page that name them, the rows of a sheet that do,
// and the lines of a text around the naming one. Also the kinds of notes a
// credit's sources can carry.
import { nameParticles } from "../../lexicon/crewTables";
import { nameKey } from "../../model/nameKeys";
import type { PageText, TextItem } from "../../shell/nativeBridge";

export const sourceNoteKinds: readonly { kind: "deal-memo" | "contract" | "email" | "other"; label: string }[] = [
  { kind: "deal-memo", label: "Deal memo" },
  { kind: "contract", label: "Contract" },
  { kind: "email", label: "Email" },
  { kind: "other", label: "Other" },
];

export const noteKindLabel = (kind: string) => sourceNoteKinds.find((k) => k.kind === kind)?.label ?? "Note";

// "ter" also joins a surname here (ter Horst).
const particles = new Set([...nameParticles, "ter"]);

/** The word orders a name may be written in: as given, and surname first (a surname may begin with particles). */
function nameOrders(words: readonly string[]): string[][] {
  const out = [words as string[]];
  if (words.length < 2) return out;
  const last = words.length - 1;
  out.push([words[last], ...words.slice(0, last)]);
  for (let k = last - 1; k >= 1 && particles.has(words[k]); k--) out.push([...words.slice(k), ...words.slice(0, k)]);
  return out;
}

const spaced = (key: string) => ` ${key} `;

export function textNamesPerson(text: string, name: string): boolean {
  const words = nameKey(name).split(" ").filter(Boolean);
  if (words.length === 0) return false;
  const hay = spaced(nameKey(text));
  return nameOrders(words).some((order) => hay.includes(spaced(order.join(" "))));
}

export interface HitBox {
  page: number;
  x: number;
  y: number;
  w: number;
  h: number;
}

const emailAddress = /[^\s@]+@[^\s@]+\.[a-z]{2,}/i;
const isEmail = (s: string) => emailAddress.test(s);
const centre = (i: TextItem) => i.y + i.h / 2;

function bounds(page: number, items: readonly TextItem[]): HitBox {
  const x = Math.min(...items.map((i) => i.x));
  const y = Math.min(...items.map((i) => i.y));
  const r = Math.max(...items.map((i) => i.x + i.w));
  const b = Math.max(...items.map((i) => i.y + i.h));
  return { page, x, y, w: r - x, h: b - y };
}

/** The page's items cut into lines, each sorted by x. */
export function pageLines(page: PageText): TextItem[][] {
  const items = [...page.items].filter((i) => i.str.trim() !== "").sort((a, b) => centre(a) - centre(b) || a.x - b.x);
  const lines: TextItem[][] = [];
  let prev: TextItem | null = null;
  for (const item of items) {
    if (!prev || Math.abs(centre(item) - centre(prev)) > Math.max(item.h, prev.h) / 2) lines.push([]);
    lines[lines.length - 1].push(item);
    prev = item;
  }
  return lines.map((l) => l.sort((a, b) => a.x - b.x));
}

const joined = (items: readonly TextItem[]) => items.map((i) => i.str).join(" ");

export function findNameBoxes(pages: readonly PageText[], name: string): HitBox[] {
  const out: HitBox[] = [];
  pages.forEach((page, p) => {
    for (const line of pageLines(page)) {
      if (!textNamesPerson(joined(line), name)) continue;
      let run: { start: number; end: number } | null = null;
      for (let len = 1; len <= Math.min(4, line.length) && !run; len++) {
        for (let start = 0; start + len <= line.length; start++) {
          const items = line.slice(start, start + len);
          if (items.some((i) => isEmail(i.str))) continue;
          if (textNamesPerson(joined(items), name)) {
            run = { start, end: start + len };
            break;
          }
        }
      }
      if (run) {
        const items = line.slice(run.start, run.end);
        const before = line[run.start - 1];
        if (before && !isEmail(before.str) && items[0].x - (before.x + before.w) < 0.35 * page.width)
          items.unshift(before);
        out.push(bounds(p, items));
      } else if (!line.some((i) => isEmail(i.str))) out.push(bounds(p, line));
    }
  });
  return out;
}

/** A finder of the rows that name a person. */
export function rowNameIndex(rows: readonly (readonly string[])[]): (name: string) => number[] {
  const texts = rows.map((r) => spaced(nameKey(r.join(" "))));
  const byWord = new Map<string, number[]>();
  texts.forEach((t, i) => {
    for (const w of new Set(t.trim().split(" ").filter(Boolean))) {
      const list = byWord.get(w);
      if (list) list.push(i);
      else byWord.set(w, [i]);
    }
  });
  return (name: string) => {
    const words = nameKey(name).split(" ").filter(Boolean);
    if (words.length === 0) return [];
    let fewest: number[] | undefined;
    for (const w of words) {
      const rowsOf = byWord.get(w);
      if (!rowsOf) return [];
      if (!fewest || rowsOf.length < fewest.length) fewest = rowsOf;
    }
    const orders = nameOrders(words).map((o) => spaced(o.join(" ")));
    return fewest!.filter((i) => orders.some((o) => texts[i].includes(o)));
  };
}

const mailto = /<?mailto:[^\s>]+>?/gi;

/** The line before the one naming the person (unless an e-mail address), and the naming line without its address. */
export function nameLines(lines: readonly string[], name: string): string[] {
  const at = lines.findIndex((l) =>
    textNamesPerson(l.replace(mailto, " ").replace(new RegExp(emailAddress.source, "gi"), " "), name),
  );
  if (at < 0) return [];
  const clean = lines[at]
    .replace(mailto, "")
    .replace(new RegExp(emailAddress.source, "gi"), "")
    .replace(/\s+/g, " ")
    .trim();
  const before = at > 0 ? lines[at - 1].trim() : "";
  return before && !isEmail(before) ? [before, clean] : [clean];
}
