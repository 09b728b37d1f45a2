// Test-only bundle of the drawing code for the window tests and the drawing
// benchmark: one script, injected into the real web view by the test driver.
// It goes to build/e2e-web, never into dist/, so nothing of it ships.
import { defineConfig } from "vite";
import { resolve } from "node:path";

export default defineConfig({
  logLevel: "warn",
  publicDir: false,
  build: {
    outDir: resolve(import.meta.dirname, "../build/e2e-web"),
    emptyOutDir: true,
    minify: false,
    lib: {
      entry: resolve(import.meta.dirname, "e2e-entry/draw.ts"),
      formats: ["iife"],
      name: "orvaneDrawBundle",
      fileName: () => "draw.js",
    },
  },
});
