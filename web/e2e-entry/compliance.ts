// Test-only entry: mounts the product's editor screen in the real web view for
// a production whose director's credit comes after the cast and crew and whose
// camera section still has a placeholder name, saved through the production store;
// and times the rules over the benchmark's large roll in the web view.
import { blankRoll, newRollConfig, type Block, type Roll } from "../src/model/roll";
import { newDocumentId, saveProduction, type Production } from "../src/store/productions";
import { centre, mountEditor, useCanvasMeasuring } from "./editorMount";
import { rollFindingsOf } from "../src/workspace/compliance/useOpenFindings";
import { largeRoll } from "./largeRoll";
import complianceSheet from "../src/workspace/compliance/compliance.css?inline";
import checklistSheet from "../src/ui/checklist.css?inline";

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
  const p = await mountEditor(id, "e2e-compliance-style", [complianceSheet, checklistSheet]);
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
