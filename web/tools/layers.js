// The layer order of web/src, lowest first. A module may import only from its
// own folder and from folders earlier in this list; the pure layers may not
// reach the shell or React at all. The lint rule below enforces it.
import { dirname, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

export const layers = [
  "shell", //     command bridge, events, shell services, wording
  "model", //     roll records, defaults, migration, templates: pure
  "layout", //    measuring, layout engine, timeline, proxies: pure
  "lexicon", //   titles, names, places, crew words: pure data
  "edit", //      reducer, action handlers, history, menu builders
  "render", //    drawing, fonts and pictures, busy gate, render driver
  "store", //     productions, revisions, style templates over the shell
  "rules", //     credit rules and their fixes
  "reading", //   intake readers and the reading pipeline
  "cloud", //     the hosted-service contract
  "ui", //        style sheet, shared widgets and sheets
  "intake", //    intake screens
  "sheet", //     spreadsheet mode
  "home", //      home screen and new-production wizard
  "workspace", // the editor
  "app", //       start-up and the root router
];

const pure = new Set(["model", "layout", "lexicon"]);
const pureForbidden = /^(react|react-dom)(\/|$)/;
const srcRoot = resolve(dirname(fileURLToPath(import.meta.url)), "..", "src");

/** The layer folder of a file under web/src, or null for files outside any layer. */
export function layerOf(file) {
  const rel = relative(srcRoot, file);
  if (rel.startsWith("..")) return null;
  const first = rel.split(sep)[0];
  return layers.includes(first) ? first : null;
}

/** Why importing `spec` from `file` breaks the order, or null when it is allowed. */
export function layerViolation(file, spec) {
  const from = layerOf(file);
  if (!from) return null;
  if (!spec.startsWith(".")) {
    if (pure.has(from) && pureForbidden.test(spec)) return `${from}/ is pure and may not import ${spec}`;
    return null;
  }
  const to = layerOf(resolve(dirname(file), spec));
  if (!to || to === from) return null;
  if (pure.has(from) && to === "shell") return `${from}/ is pure and may not import from shell/`;
  if (layers.indexOf(to) > layers.indexOf(from)) return `${from}/ may not import from ${to}/, a higher layer`;
  return null;
}

export const layerRule = {
  meta: { type: "problem", schema: [], docs: { description: "imports go only to lower layers of web/src" } },
  create(context) {
    const check = (node) => {
      const spec = node.source && typeof node.source.value === "string" ? node.source.value : null;
      if (!spec) return;
      const why = layerViolation(context.filename, spec);
      if (why) context.report({ node: node.source, message: why });
    };
    return {
      ImportDeclaration: check,
      ExportNamedDeclaration: check,
      ExportAllDeclaration: check,
      ImportExpression: check,
    };
  },
};
