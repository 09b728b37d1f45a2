// Checks the user guide and the README: every picture and link they name
// inside the repository exists (a heading, for a link to #somewhere), and
// every picture under docs/pictures/ is shown somewhere (a stale one would
// otherwise stay in the tree). Run as `node tools/doc_links.mjs` (from
// anywhere); it lists each fault and exits non-zero when there is one.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..");

/** Links and pictures of a Markdown text: inline [text](target) and ![alt](target), and <img src>. */
export function targets(text) {
  const found = [];
  const outsideCode = text.replace(/```[\s\S]*?```/g, "").replace(/`[^`\n]*`/g, "");
  for (const m of outsideCode.matchAll(/(!?)\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)/g))
    found.push({ picture: m[1] === "!", target: m[2] });
  for (const m of outsideCode.matchAll(/<img\b[^>]*\bsrc="([^"]+)"/g)) found.push({ picture: true, target: m[1] });
  return found;
}

/** The anchor a heading gets on a repository page: lower case, punctuation dropped, spaces to hyphens. */
export function anchorOf(heading) {
  return heading
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s_-]/gu, "")
    .replace(/\s/g, "-");
}

export function anchors(text) {
  const seen = new Map();
  const out = new Set();
  for (const m of text.replace(/```[\s\S]*?```/g, "").matchAll(/^#{1,6}\s+(.+?)\s*#*\s*$/gm)) {
    const base = anchorOf(m[1].replace(/`/g, ""));
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    out.add(n ? `${base}-${n}` : base);
  }
  return out;
}

const external = /^(?:[a-z][a-z0-9+.-]*:|\/\/)/i;

/** The faults of one Markdown file, as "file: why"; `shown` collects the pictures it shows. */
export function faultsOf(file, shown = new Set(), base = root) {
  const text = readFileSync(file, "utf8");
  const name = relative(base, file);
  const out = [];
  for (const { picture, target } of targets(text)) {
    if (external.test(target)) {
      if (picture) out.push(`${name}: the picture ${target} is not in the repository`);
      continue;
    }
    const [path, anchor] = target.split("#");
    const to = path ? resolve(dirname(file), decodeURIComponent(path)) : file;
    if (!existsSync(to)) {
      out.push(`${name}: ${picture ? "the picture" : "the link"} ${target} names nothing`);
      continue;
    }
    if (picture) shown.add(to);
    if (anchor && to.endsWith(".md") && !anchors(readFileSync(to, "utf8")).has(anchor))
      out.push(`${name}: the link ${target} names no heading`);
  }
  return out;
}

/** Every fault of the README and docs/*.md, and the pictures of docs/pictures/ that none shows. */
export function docFaults(base = root) {
  const docs = join(base, "docs");
  const files = [join(base, "README.md")];
  if (existsSync(docs))
    files.push(
      ...readdirSync(docs)
        .filter((f) => f.endsWith(".md"))
        .map((f) => join(docs, f)),
    );
  const shown = new Set();
  const out = files.filter(existsSync).flatMap((f) => faultsOf(f, shown, base));
  const pictures = join(docs, "pictures");
  if (existsSync(pictures))
    for (const p of readdirSync(pictures))
      if (!shown.has(join(pictures, p))) out.push(`docs/pictures/${p}: no page shows it`);
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const found = docFaults();
  for (const line of found) console.log(line);
  console.log(found.length ? `doc links: ${found.length} faults` : "doc links: every picture and link is there");
  process.exit(found.length ? 1 : 0);
}
