// Lint: the layer order of web/src, no import cycles, and the faults that
// typescript-eslint's recommended set finds. No formatting rules.
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX, createNodeResolver } from "eslint-plugin-import-x";
import { layers, layerRule } from "./tools/layers.js";

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "fonts/", "public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX, layers: { rules: { order: layerRule } } },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js", ".mjs"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".mjs"] })],
    },
    rules: {
      "layers/order": "error",
      // Type-only imports count: a cycle of types still ties two modules together.
      "import-x/no-cycle": ["error", { ignoreExternal: true, includeTypes: true }],
      // Types and tests use these deliberately; they are not faults here.
      "@typescript-eslint/no-explicit-any": "off",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" },
      ],
    },
  },
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { console: "readonly", process: "readonly", URL: "readonly" } },
  },
);

export { layers };
