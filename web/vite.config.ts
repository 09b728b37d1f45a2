// Web build: two pages (main window, launch window) into dist/, which the native
// build compresses into its embedded file table.
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";
// @ts-expect-error plain build script without type declarations
import { copyFontsPlugin } from "./tools/copyFonts.mjs";
// @ts-expect-error plain build script without type declarations
import { pdfAssetsPlugin } from "./tools/pdfAssets.mjs";

export default defineConfig({
  plugins: [copyFontsPlugin(), pdfAssetsPlugin(), react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Inline assets would be data: URLs inside scripts; keep every file a real table entry.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(__dirname, "index.html"),
        splash: resolve(__dirname, "splash.html"),
      },
    },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx", "tools/**/*.test.js"],
    globals: true,
    // The certificate authority of the local backend that the cloud tests start.
    globalSetup: ["tools/backendCerts.mjs"],
    // Bounds, not speed checks: a busy machine runs a test many times slower than a quiet one.
    testTimeout: 60_000,
    // A file's hook may start a PostgreSQL cluster of its own while others do the same.
    hookTimeout: 300_000,
  },
});
