// Test-only entry: mounts the product's editor screen in the real web view for
// a production whose director's credit comes after the cast and crew and whose
// camera section still has a placeholder name, saved through the production store;
// and times the rules over the benchmark's large roll in the web view.
import { createElement } from "react";
import { createRoot, type Root } from "react-dom/client";
import { blankRoll, newRollConfig, type Block, type Roll } from "../src/model/roll";
import { measureContext, setMeasureContext, type MeasureContext } from "../src/layout/measure";
import { newDocumentId, readProduction, saveProduction, type Production } from "../src/store/productions";
import { EditorScreen, type CentreView } from "../src/workspace/EditorScreen";
import { PreviewCentre } from "../src/workspace/PreviewCentre";
import { installAssetReader } from "../src/render/pictures";
import { rollFindingsOf } from "../src/workspace/useOpenFindings";
import { largeRoll } from "./largeRoll";
import tokens from "../src/ui/styles/tokens.css?inline";
import base from "../src/ui/styles/base.css?inline";
import controls from "../src/ui/styles/controls.css?inline";
import overlays from "../src/ui/styles/overlays.css?inline";
import marks from "../src/ui/styles/marks.css?inline";
import widgets from "../src/ui/styles/widgets.css?inline";
import motion from "../src/ui/styles/motion.css?inline";
import editorSheet from "../src/workspace/editor.css?inline";
import panelsSheet from "../src/workspace/panels.css?inline";
import previewSheet from "../src/workspace/preview.css?inline";
import complianceSheet from "../src/workspace/compliance.css?inline";
import checklistSheet from "../src/ui/checklist.css?inline";

let root: Root | null = null;
let centre: CentreView | null = null;
const renderCentre = (view: CentreView) => {
  centre = view;
  return createElement(PreviewCentre, view);
};

function useCanvasMeasuring(): void {
  if (measureContext()) return;
  const c = new OffscreenCanvas(8, 8).getContext("2d");
  if (c) setMeasureContext(c as unknown as MeasureContext);
}

function styles(): void {
  if (document.getElementById("e2e-compliance-style")) return;
  const el = document.createElement("style");
  el.id = "e2e-compliance-style";
  el.textContent = [tokens, base, controls, overlays, marks, widgets, motion, editorSheet, panelsSheet, previewSheet, complianceSheet, checklistSheet].join("\n");
  document.head.appendChild(el);
}

function misplacedRoll(): Roll {
  const blocks: Block[] = [
    { id: "bcast", type: "pairs", heading: "CAST", rows: [{ id: "rc1", role: "Mara", name: "Ines Okafor" }, { id: "rc2", role: "Tomas", name: "Rafe Lindqvist" }] },
    {
      id: "bcam",
      type: "pairs",
      heading: "CAMERA",
      rows: [
        { id: "rk1", role: "Director of Photography", name: "Hana Sato" },
        { id: "rk2", role: "Camera Operator", name: "Name" },
        { id: "rk3", role: "", name: "Theo Brandt" },
      ],
    },
    { id: "bdir", type: "card", heading: "", label: "Directed by", lines: ["Ann Arkwell"] },
    { id: "bwri", type: "card", heading: "", label: "Written by", lines: ["Ann Arkwell"] },
    { id: "blegal", type: "text", heading: "", lines: ["© 2026 Harbour Pictures. All rights reserved."] },
  ];
  return { ...blankRoll(newRollConfig("film")), blocks, creditOrder: "feature" };
}

async function create(name: string): Promise<string> {
  const p: Production = { id: newDocumentId(), name, updatedAt: Date.now(), roll: misplacedRoll() };
  await saveProduction(p);
  return p.id;
}

async function open(id: string): Promise<number> {
  useCanvasMeasuring();
  styles();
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
  root.render(createElement(EditorScreen, { project: p, onExitToHome: () => root?.unmount(), onOpenProject: () => {}, onRename: () => {}, renderCentre }));
  return p.roll.blocks.length;
}

const blockOrder = () => centre?.roll.blocks.map((b) => b.id) ?? [];

// The rules over the benchmark's large roll in this web view: the first run, then runs after one name edit.
function lintTimes(edits: number) {
  useCanvasMeasuring();
  let roll = largeRoll();
  const t0 = performance.now();
  const found = rollFindingsOf(roll).length;
  const first = performance.now() - t0;
  const after: number[] = [];
  for (let i = 0; i < edits; i++) {
    const at = 40 + i;
    roll = {
      ...roll,
      blocks: roll.blocks.map((b, j) => (j === at && b.type === "pairs" ? { ...b, rows: b.rows.map((r, k) => (k === 0 ? { ...r, name: `Edited Person ${i}` } : r)) } : b)),
    };
    const t = performance.now();
    rollFindingsOf(roll);
    after.push(performance.now() - t);
  }
  return { blocks: roll.blocks.length, found, first, after };
}

Object.assign(globalThis, { orvaneCompliance: { create, open, blockOrder, lintTimes } });
