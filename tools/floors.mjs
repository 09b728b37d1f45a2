// The floor order of the native modules in src/, lowest first, and the check
// that holds it: a file includes only from its own folder and from folders on
// lower floors, never from one above. The web side's twin is web/tools/layers.js.
// Run as `node tools/floors.mjs` (from anywhere); it lists every climbing
// include and exits non-zero when there is one.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

export const floors = [
  "base", //             result type, base64, clock, channels, worker threads, process-wide state
  "config", //           the compiled-in application configuration (outside src/)
  "disk", //             data folders, atomic writes, text reads, listing caches, stored ids
  "timecode", //         SMPTE timecode
  "process", //          child processes
  "net", //              https fetches (libcurl)
  "oauth", //            the loopback listener of a sign-in in the browser
  "find", //             name search in folders
  "contacts", //         e-mail addresses from the vCard folder
  "power", //            keep-awake (logind over GDBus)
  "fonts", //            installed fonts (fontconfig, FreeType)
  "frames", //           one frame shared by the writers, the feed to a writer thread
  "cloud", //            the per-user folder of cloud links
  "splash", //           the launch window
  "files", //            user files inside their fence, export folders
  "numbers", //          Numbers documents (LibreOffice)
  "ocr", //              text recognition (tesseract, poppler, gdk-pixbuf) through its helper
  "logos", //            the logo library
  "updates", //          releases, the updater and its install
  "revisions", //        stored revisions of a production
  "styles", //           saved style templates
  "assets", //           pictures kept with a production
  "rename_migration", // the data folder of the application's earlier name
  "projects", //         productions on disk
  "sequences", //        frame sequence writers (DPX, TIFF, OpenEXR, PNG)
  "prores", //           the ProRes movie writer (libav)
  "exports", //          the export session: encoder, frame feeding, writer slots
  "commands", //         the command catalogue and its handlers
  "host", //             the GTK and WebKit shell, start-up and the run loop
  "ocr_helper", //       the text recognition helper program
  "main.cpp", //         the program
];

const repo = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const src = join(repo, "src");

/** The floor of a file under root (its first folder, or main.cpp), or null outside it. */
export function floorOf(file, root = src) {
  const rel = relative(root, file);
  if (rel.startsWith("..")) return null;
  return rel.split(sep)[0];
}

/** The floor a quoted include names, e.g. "disk/paths.hpp" -> "disk"; null for generated or local names. */
export function floorNamed(include) {
  const slash = include.indexOf("/");
  return slash < 0 ? null : include.slice(0, slash);
}

/** Why `from` including `include` breaks the order, or null when it is allowed. */
export function floorViolation(from, include) {
  const to = floorNamed(include);
  if (!to || to === from) return null;
  const a = floors.indexOf(from);
  const b = floors.indexOf(to);
  if (a < 0) return `${from}/ has no floor in tools/floors.mjs`;
  if (b < 0) return `${to}/ has no floor in tools/floors.mjs`;
  if (b > a) return `${from}/ may not include ${include}: ${to}/ is a higher floor`;
  return null;
}

function sources(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(cpp|hpp|h)$/.test(name) ? [path] : [];
  });
}

/** Every climbing include under root (src/ by default) as "file:line: why". */
export function climbs(root = src) {
  const out = [];
  for (const file of sources(root)) {
    const from = floorOf(file, root);
    readFileSync(file, "utf8")
      .split("\n")
      .forEach((line, i) => {
        const m = /^\s*#\s*include\s+"([^"]+)"/.exec(line);
        const why = m && floorViolation(from, m[1]);
        if (why) out.push(`${relative(root, file)}:${i + 1}: ${why}`);
      });
  }
  return out;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const found = climbs();
  for (const line of found) console.log(line);
  console.log(found.length ? `floors: ${found.length} includes climb` : "floors: no include climbs");
  process.exit(found.length ? 1 : 0);
}
