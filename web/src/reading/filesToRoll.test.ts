// From dropped files to roll blocks: two call sheets of different days (PDFs
// with a text layer) and a crew list workbook through the real readers, merged,
// one question answered, placed into a starter roll and recorded.
import { describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { utils, write } from "@e965/xlsx";
import { newRollConfig, type CardBlock, type PairsBlock } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { questionKey } from "../model/nameKeys";
import { readFilesPooled } from "./readPool";
import { pdfDocumentPages, type PdfDocumentLike } from "./pdf/pages";
import { readWorkbookTabs } from "./workbook/tabs";
import { testPdf } from "./pdf/testPdf";
import { applyAnswers, likelyAnswers, mergeReads } from "./mergeReads";
import { applyPlacement } from "./placementApply";
import { compareWithRoll } from "./placementCompare";
import { planPlacement } from "./placement";
import { recordSources } from "./sources/records";
import { applyLearned, recordIntake } from "./intakeRecords";
import type { ReadContext } from "./intakeTypes";

async function pdfPages(bytes: Uint8Array) {
  const task = getDocument({ data: bytes.slice(), isEvalSupported: false, disableFontFace: true, verbosity: 0 });
  try {
    return await pdfDocumentPages((await task.promise) as unknown as PdfDocumentLike);
  } finally {
    await task.destroy();
  }
}

function callSheet(date: string, crew: [string, string][]): Uint8Array {
  return testPdf([{ lines: [["CALL SHEET", date], [], ["Position", "Name"], ...crew] }]);
}

function workbook(rows: string[][]): Uint8Array {
  const wb = utils.book_new();
  utils.book_append_sheet(wb, utils.aoa_to_sheet(rows), "Crew");
  return new Uint8Array(write(wb, { type: "array", bookType: "xlsx" }));
}

const context: ReadContext = { pdfPages, workbookTabs: (bytes) => readWorkbookTabs(bytes) };

describe("files to roll blocks", () => {
  it("two call sheets and a crew list become placed credits and an intake record", async () => {
    const files = [
      {
        name: "Call Sheet Day 1.pdf",
        bytes: callSheet("Monday, Mar 3rd, 2025", [
          ["Director", "Ruth Bane"],
          ["Key Grip", "Tom Reed"],
          ["Gaffer", "Mary Jones"],
          ["Best Boy Grip", "Jon Smyth"],
        ]),
      },
      {
        name: "Call Sheet Day 2.pdf",
        bytes: callSheet("Tuesday, Mar 4th, 2025", [
          ["Director", "Ruth Bane"],
          ["Key Grip", "Tom Reed"],
          ["Gaffer", "Mary Jones"],
          ["Best Boy Grip", "Jon Smith"],
        ]),
      },
      {
        name: "Crew List.xlsx",
        bytes: workbook([
          ["Position", "Name", "Email"],
          ["Key Grip", "Tom Reed", "tom@grips.example"],
          ["Loader", "Ida Cole", "ida@cam.example"],
          ["Makeup Artist", "Lena Park", ""],
        ]),
      },
    ];
    const reads = await readFilesPooled(files, context);
    expect(reads.map((r) => r.error)).toEqual([undefined, undefined, undefined]);
    expect(reads.map((r) => r.day)).toEqual(["2025-03-03", "2025-03-04", undefined]);

    const merged = mergeReads(reads);
    const spelling = merged.questions.find((q) => q.kind === "same-person");
    // The first day's spelling leads; the user picks the second one.
    expect(spelling).toMatchObject({ names: ["Jon Smyth", "Jon Smith"], likely: "yes" });
    const answers = { ...likelyAnswers(merged.questions), [questionKey(spelling!)]: "second" as const };
    const people = applyLearned(applyAnswers(merged, answers), undefined);
    expect(people.map((p) => p.name).sort()).toEqual([
      "Ida Cole",
      "Jon Smith",
      "Lena Park",
      "Mary Jones",
      "Ruth Bane",
      "Tom Reed",
    ]);

    const roll = buildNewRoll({ kind: "full", config: newRollConfig() });
    const compared = compareWithRoll(people, roll);
    expect(compared.already).toEqual([]);
    const plan = planPlacement(roll, { add: compared.new, update: [] });
    const out = applyPlacement(roll, plan, false);

    const block = (heading: string) => out.blocks.find((b) => b.heading === heading) as PairsBlock;
    const credit = (heading: string, role: string) => block(heading).rows.find((r) => r.role === role)?.name;
    expect(credit("GRIP", "Key Grip")).toBe("Tom Reed");
    expect(credit("GRIP", "Best Boy Grip")).toBe("Jon Smith");
    expect(credit("ELECTRIC", "Gaffer")).toBe("Mary Jones");
    expect(credit("CAMERA", "Loader")).toBe("Ida Cole");
    expect(block("MAKEUP").rows.map((r) => r.name)).toContain("Lena Park");
    const directed = out.blocks.find((b): b is CardBlock => b.type === "card" && b.label === "Directed by");
    expect(directed?.lines).toEqual(["Ruth Bane"]);
    // Every person found a section or a card the starter roll already has.
    expect(out.blocks.length).toBe(roll.blocks.length);

    const now = "2026-12-16T04:00:00.000Z";
    const intake = recordIntake(roll.intake as never, {
      results: reads,
      answers,
      now,
      placed: plan.placed,
      asked: merged.questions,
      settled: true,
    });
    expect(intake.files.map((f) => [f.name, f.day])).toEqual([
      ["Call Sheet Day 1.pdf", "2025-03-03"],
      ["Call Sheet Day 2.pdf", "2025-03-04"],
      ["Crew List.xlsx", undefined],
    ]);
    expect(intake.answers[questionKey(spelling!)]).toBe("second");
    expect(intake.placed?.find((p) => p.name === "Tom Reed")).toMatchObject({ heading: "GRIP", role: "Key Grip" });
    expect(intake.addresses).toEqual({ "tom reed": ["tom@grips.example"], "ida cole": ["ida@cam.example"] });
    expect(intake.asked?.every((a) => a.settled)).toBe(true);

    const sources = recordSources(undefined, { results: reads, people, placed: plan.placed, now });
    const tom = sources.people.find((p) => p.name === "Tom Reed");
    expect(tom?.titles).toEqual([{ role: "Key Grip", files: [0, 1, 2] }]);
    const jon = sources.people.find((p) => p.name === "Jon Smith");
    expect(jon?.spellings?.map((s) => s.name).sort()).toEqual(["Jon Smith", "Jon Smyth"]);
    expect(sources.events).toHaveLength(plan.placed.length);
  });
});
