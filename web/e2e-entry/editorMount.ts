// Shared by the test-only editor entries: mounts the product's editor screen
// in the real web view for a stored production, with the canvas measurer, the
// style sheets the entry names and the preview in the centre column, whose
// view it keeps for the probes.
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { measureContext, setMeasureContext, type MeasureContext } from "../src/layout/measure";
import { readProduction, type Production } from "../src/store/productions";
import { EditorScreen } from "../src/workspace/EditorScreen";
import type { CentreView } from "../src/workspace/editorProps";
import { PreviewCentre } from "../src/workspace/preview/PreviewCentre";
import { installAssetReader } from "../src/render/pictures";
import tokens from "../src/ui/styles/tokens.css?inline";
import base from "../src/ui/styles/base.css?inline";
import controls from "../src/ui/styles/controls.css?inline";
import overlays from "../src/ui/styles/overlays.css?inline";
import marks from "../src/ui/styles/marks.css?inline";
import widgets from "../src/ui/styles/widgets.css?inline";
import motion from "../src/ui/styles/motion.css?inline";
import editorSheet from "../src/workspace/editor.css?inline";
import panelsSheet from "../src/workspace/panels/panels.css?inline";
import previewSheet from "../src/workspace/preview/preview.css?inline";

let root: Root | null = null;
/** The centre column as the editor hands it over: its roll, derived values and dispatch. */
export let centre: CentreView | null = null;
const renderCentre = (view: CentreView) => {
  centre = view;
  return createElement(PreviewCentre, view);
};

export function useCanvasMeasuring(): void {
  if (measureContext()) return;
  const c = new OffscreenCanvas(8, 8).getContext("2d");
  if (c) setMeasureContext(c as unknown as MeasureContext);
}

function styles(id: string, sheets: string[]): void {
  if (document.getElementById(id)) return;
  const el = document.createElement("style");
  el.id = id;
  el.textContent = [
    tokens,
    base,
    controls,
    overlays,
    marks,
    widgets,
    motion,
    editorSheet,
    panelsSheet,
    previewSheet,
    ...sheets,
  ].join("\n");
  document.head.appendChild(el);
}

/** Opens the stored production in the editor, in place of the app's own page. */
export async function mountEditor(id: string, styleId: string, sheets: string[]): Promise<Production> {
  useCanvasMeasuring();
  styles(styleId, sheets);
  // This bundle has its own copy of the picture store's reader.
  installAssetReader();
  const p = await readProduction(id);
  document.getElementById("root")!.style.display = "none";
  let host = document.getElementById("e2e-editor");
  if (!host) {
    host = document.createElement("div");
    host.id = "e2e-editor";
    document.body.appendChild(host);
  }
  root?.unmount();
  root = createRoot(host);
  root.render(
    createElement(EditorScreen, {
      project: p,
      onExitToHome: () => root?.unmount(),
      onOpenProject: () => {},
      onRename: () => {},
      renderCentre,
    }),
  );
  return p;
}
