// The layer rule on a table of imports: what climbs is refused, what goes down
// or stays in its folder passes, and the pure layers never reach shell or React.
import { resolve } from "node:path";
import { expect, test } from "vitest";
import { layerViolation } from "./layers.js";

const src = resolve(import.meta.dirname, "..", "src");
const at = (p) => resolve(src, p);

test.each([
  ["model/roll.ts", "./ids", null],
  ["model/roll.ts", "../edit", "model/ may not import from edit/, a higher layer"],
  ["layout/engine.ts", "../model", null],
  ["layout/blocks.ts", "../render/logoTreatment", "layout/ may not import from render/, a higher layer"],
  ["layout/measure.ts", "../shell/invoke", "layout/ is pure and may not import from shell/"],
  ["model/x.ts", "react", "model/ is pure and may not import react"],
  ["render/draw.ts", "../layout/timeline", null],
  ["store/productions.ts", "../render/pictures", null],
  ["edit/actions.ts", "../store/productions", "edit/ may not import from store/, a higher layer"],
  ["workspace/editor/Outline.tsx", "../../ui/sheetFrame", null],
  ["ui/widgets.tsx", "../workspace/editorScreen", "ui/ may not import from workspace/, a higher layer"],
  ["ui/widgets.tsx", "react", null],
  ["main.tsx", "./app/boot", null],
])("%s importing %s", (file, spec, expected) => {
  expect(layerViolation(at(file), spec)).toBe(expected);
});
