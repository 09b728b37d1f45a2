// Test-only entry: mounts the product's editor screen in the real web view for
// a production whose director's credit comes after the cast and crew and whose
// camera section still has a placeholder name, saved through the production store;
// and times the rules over the benchmark's large roll in the web view.
import { blankRoll, newRollConfig, type Block, type Roll } from "../src/model/roll";
import { buildNewRoll } from "../src/model/templates";
import { ensureFonts, rollFontFamilies } from "../src/render/fonts";
import { findingCounts, findingsDigest } from "../src/rules/rollFindings";
import { buildTimeline } from "../src/layout/timeline";
import { createFindingsClient } from "../src/rules/findingsClient";
import { makeFindingsWorker } from "../src/rules/findingsWorkerFactory";
import { newDocumentId, saveProduction, type Production } from "../src/store/productions";
import { centre, mountEditor, useCanvasMeasuring } from "./editorMount";
import { rollFindingsOf } from "../src/workspace/compliance/useOpenFindings";
import { largeRoll, withMadeUpNames } from "./largeRoll";
import { reduceRoll } from "../src/edit/actions";
import type { RollAction } from "../src/edit/actionTypes";
import complianceSheet from "../src/workspace/compliance/compliance.css?inline";
import checklistSheet from "../src/ui/checklist.css?inline";

function misplacedRoll(): Roll {
  const blocks: Block[] = [
    {
      id: "bcast",
      type: "pairs",
      heading: "CAST",
      rows: [
        { id: "rc1", role: "Mara", name: "Ines Okafor" },
        { id: "rc2", role: "Tomas", name: "Rafe Lindqvist" },
      ],
    },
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

const blockOrder = () => centre?.liveRoll().blocks.map((b) => b.id) ?? [];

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
      blocks: roll.blocks.map((b, j) =>
        j === at && b.type === "pairs"
          ? { ...b, rows: b.rows.map((r, k) => (k === 0 ? { ...r, name: `Edited Person ${i}` } : r)) }
          : b,
      ),
    };
    const t = performance.now();
    rollFindingsOf(roll);
    after.push(performance.now() - t);
  }
  return { blocks: roll.blocks.length, found, first, after };
}

// The starter rolls, one with names of growing length whose last ones run past
// title safe (where the measured widths decide), and the large roll.
function agreementRolls(): [string, Roll][] {
  const out: [string, Roll][] = [];
  for (const kind of ["full", "simple", "episode", "episodeSimple"] as const) {
    out.push([
      `starter ${kind}`,
      buildNewRoll({ config: newRollConfig(kind.startsWith("episode") ? "season" : "film"), kind }),
    ]);
  }
  const wide = buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
  const rows = Array.from({ length: 40 }, (_, i) => ({
    id: `wide-${i}`,
    name: `Wide Name ${"Mw".repeat(20 + i * 2)}`,
  }));
  out.push([
    "wide names",
    { ...wide, blocks: [...wide.blocks, { id: "bwide", type: "names", heading: "WIDE", rows }] },
  ]);
  out.push(["large", withMadeUpNames(largeRoll())]);
  return out;
}

// The findings of each roll from the page and from the worker (of a copy, so
// the page's own answer is not reused), as text; the large roll's many findings
// by their fingerprint; the counts the top bar asks for, and the timeline the
// layout worker lays out, each beside the page's. Then three rolls asked at
// once, of which only the newest is worked out.
async function workerAgreement() {
  useCanvasMeasuring();
  const rolls = agreementRolls();
  await ensureFonts(rolls.flatMap(([, r]) => rollFontFamilies(r)));
  await document.fonts.ready;
  const client = createFindingsClient(makeFindingsWorker);
  try {
    const compared = [];
    for (const [name, roll] of rolls) {
      const large = name === "large";
      const page = rollFindingsOf(roll);
      const worker = await client.ask(structuredClone(roll), large ? "digest" : "findings");
      const counted = await client.ask(structuredClone(roll), "counts");
      const timeline = await client.timeline(structuredClone(roll));
      compared.push({
        name,
        page: large ? findingsDigest(page) : JSON.stringify(page),
        worker: large ? worker?.digest : JSON.stringify(worker?.findings),
        pageCounts: JSON.stringify(findingCounts(page)),
        workerCounts: JSON.stringify(counted?.counts),
        sameTimeline: JSON.stringify(timeline) === JSON.stringify(buildTimeline(roll)),
        count: page.length,
        safeArea: page.filter((f) => f.rule === "safe-area").length,
      });
    }
    const [a, b, c] = rolls.slice(0, 3).map(([, r]) => structuredClone(r));
    const answers = await Promise.all([client.ask(a), client.ask(b), client.ask(c)]);
    const edited = await editedAgreement(rolls.find(([name]) => name === "large")![1]);
    return { compared, edited, stale: answers.map((x) => (x === null ? null : x.counts.total)) };
  } finally {
    client.close();
  }
}

// The large roll edited as the editor sends it, change after change: the
// workers keep what they laid out and checked before and take only what
// changed; each timeline and count beside the page's for a copy of the roll
// seen for the first time.
async function editedAgreement(start: Roll) {
  const layout = createFindingsClient(() => makeFindingsWorker("layout"));
  const findings = createFindingsClient(makeFindingsWorker);
  const pairs = (r: Roll) => r.blocks.filter((b) => b.type === "pairs" && b.rows.length > 4);
  const row = (r: Roll, nth: number) => {
    const b = pairs(r)[nth];
    return { blockId: b.id, rowId: (b as { rows: { id: string }[] }).rows[2].id };
  };
  const edits: [string, (r: Roll) => RollAction | Roll][] = [
    ["a name typed", (r) => ({ type: "updateRow", ...row(r, 40), patch: { name: "Ines Okaforx" } })],
    [
      "a name that wraps",
      (r) => ({ type: "updateRow", ...row(r, 41), patch: { name: "Maximiliana Oyelaran-Whitcombe" } }),
    ],
    ["a row added", (r) => ({ type: "addRow", blockId: row(r, 3).blockId })],
    ["a block removed", (r) => ({ type: "removeBlock", id: r.blocks[7].id })],
  ];
  const seen: Roll[] = [start];
  try {
    await layout.timeline(start);
    await findings.ask(start, "counts");
    const out = [];
    for (const [what, edit] of [...edits, ["undone twice", () => seen[2]] as (typeof edits)[number]]) {
      const last = seen[seen.length - 1];
      const made = edit(last);
      const roll = "type" in made ? reduceRoll(last, made as RollAction) : made;
      seen.push(roll);
      const [timeline, counted] = await Promise.all([layout.timeline(roll), findings.ask(roll, "counts")]);
      const fresh = structuredClone(roll);
      out.push({
        what,
        sameTimeline: JSON.stringify(timeline) === JSON.stringify(buildTimeline(fresh)),
        sameCounts: JSON.stringify(counted?.counts) === JSON.stringify(findingCounts(rollFindingsOf(fresh))),
      });
    }
    return out;
  } finally {
    layout.close();
    findings.close();
  }
}

Object.assign(globalThis, { orvaneCompliance: { create, open, blockOrder, lintTimes, workerAgreement } });
