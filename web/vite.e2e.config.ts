// Test-only bundles of product code for the window tests and benchmarks: one
// script per entry of e2e-entry/ (chosen by ORVANE_E2E_ENTRY, default "draw"),
// injected into the real web view by the test driver. They go to
// build/e2e-web, never into dist/, so nothing of them ships.
import { defineConfig } from "vite";
import { resolve } from "node:path";

const entry = process.env.ORVANE_E2E_ENTRY ?? "draw";

export default defineConfig({
  logLevel: "warn",
  publicDir: false,
  // Entries that mount React screens need the production build of React.
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    outDir: resolve(import.meta.dirname, "../build/e2e-web"),
    emptyOutDir: false,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, `e2e-entry/${entry}.ts`),
      formats: ["iife"],
      name: `orvane_${entry}_bundle`,
      fileName: () => `${entry}.js`,
    },
  },
});
