// Copies the open fonts the interface ships from their npm packages into
// web/fonts (read by the style sheet) and the launch page's font into
// public/splash. A file is rewritten only when its bytes differ, so a build
// does not make the next one think its inputs changed.
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const modules = join(web, "node_modules");

// [package, file name in the package's files/ folder, name in web/fonts]
function statics(pkg, family, faces) {
  const out = [];
  for (const [subset, weight] of faces) {
    for (const ext of ["woff2", "woff"]) {
      const name = `${family}-${subset}-${weight}-normal.${ext}`;
      out.push([pkg, name, name]);
    }
  }
  return out;
}

export const fontFiles = [
  ...statics("@fontsource/barlow-condensed", "barlow-condensed", [
    ["latin", 600],
    ["latin", 700],
    ["latin-ext", 600],
    ["latin-ext", 700],
    ["vietnamese", 600],
    ["vietnamese", 700],
  ]),
  ...statics("@fontsource/cinzel", "cinzel", [
    ["latin", 500],
    ["latin", 600],
  ]),
  ...statics("@fontsource/news-cycle", "news-cycle", [
    ["latin", 400],
    ["latin", 700],
  ]),
  ...statics("@fontsource/quattrocento", "quattrocento", [["latin", 400]]),
  ...statics("@fontsource/rye", "rye", [["latin", 400]]),
  ...statics("@fontsource/stardos-stencil", "stardos-stencil", [
    ["latin", 400],
    ["latin", 700],
  ]),
  ["@fontsource-variable/geist", "geist-latin-wght-normal.woff2", "Geist-Variable.woff2"],
  ["@fontsource-variable/geist-mono", "geist-mono-latin-wght-normal.woff2", "GeistMono-Variable.woff2"],
];

// The launch page refers to its font as "splash/Geist-Variable.woff2".
export const splashFont = [
  "@fontsource-variable/geist",
  "geist-latin-wght-normal.woff2",
  "splash/Geist-Variable.woff2",
];

function copyIfChanged(from, to) {
  if (!existsSync(from)) throw new Error(`copy fonts: ${from} is missing (run npm ci)`);
  if (existsSync(to) && readFileSync(to).equals(readFileSync(from))) return false;
  mkdirSync(dirname(to), { recursive: true });
  copyFileSync(from, to);
  return true;
}

export function copyFonts() {
  let copied = 0;
  for (const [pkg, file, name] of fontFiles) {
    if (copyIfChanged(join(modules, pkg, "files", file), join(web, "fonts", name))) copied++;
  }
  const [pkg, file, name] = splashFont;
  if (copyIfChanged(join(modules, pkg, "files", file), join(web, "public", name))) copied++;
  return copied;
}

export function copyFontsPlugin() {
  return {
    name: "orvane-copy-fonts",
    apply: "build",
    config() {
      copyFonts();
    },
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  console.log(`copy fonts: ${copyFonts()} files written`);
}
