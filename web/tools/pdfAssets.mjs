// Ships PDF.js's worker, character maps and standard fonts as files of the
// web build under pdfjs/, where the reader points PDF.js at them; the
// development server answers the same paths from the package.
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const pkg = join(web, "node_modules", "pdfjs-dist");

// [path under pdfjs/, file in the package]
export function pdfAssetFiles() {
  const files = [["pdf.worker.min.mjs", join(pkg, "build", "pdf.worker.min.mjs")]];
  for (const folder of ["cmaps", "standard_fonts"]) {
    for (const name of readdirSync(join(pkg, folder)).sort())
      files.push([`${folder}/${name}`, join(pkg, folder, name)]);
  }
  return files;
}

export function pdfAssetsPlugin() {
  return {
    name: "orvane-pdf-assets",
    generateBundle() {
      for (const [path, file] of pdfAssetFiles()) {
        this.emitFile({ type: "asset", fileName: `pdfjs/${path}`, source: readFileSync(file) });
      }
    },
    configureServer(server) {
      const files = new Map(pdfAssetFiles().map(([path, file]) => [`/pdfjs/${path}`, file]));
      server.middlewares.use((req, res, next) => {
        const file = files.get((req.url ?? "").split("?")[0]);
        if (!file) return next();
        res.setHeader("Content-Type", file.endsWith(".mjs") ? "text/javascript" : "application/octet-stream");
        res.end(readFileSync(file));
      });
    },
  };
}
