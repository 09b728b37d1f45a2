import { describe, expect, it } from "vitest";
import {
  animatedDepartmentFor,
  animatedDepartmentOrder,
  documentaryDepartmentFor,
  documentaryDepartmentOrder,
  gutterPairMax,
  headingCorpus,
  headingPrintCount,
  isDepartmentHeading,
  listArrangementShares,
  standardDepartments,
  type HeadingCorpus,
} from "./departments";
import { blockPhase, departmentPhases, headingPhases, phaseFill, phaseForHeading, phaseInk } from "./phases";
import { newBlock } from "./roll";

describe("isDepartmentHeading", () => {
  it.each([
    ["Hair and Make-Up Department", true],
    ["CAST", false],
    ["SECOND UNIT", false],
    ["EQUIPMENT & SERVICES", true],
    ["Costumes Provided By", false],
    ["  camera   crew ", true],
    ["Grip Dept.", true],
    ["FOR NETWORK", false],
    ["ADDITIONAL PHOTOGRAPHY CAMERA", false],
    ["FILMMAKERS", true],
    ["STUDIO TEAM", false],
    ["", false],
    ["CASTING", true],
    ["Sound Team", true],
  ])("%j → %s", (heading, expected) => {
    expect(isDepartmentHeading(heading)).toBe(expected);
  });
});

describe("phaseForHeading", () => {
  it.each([
    ["Executive Producers", 0],
    ["co-producer", 0],
    ["Stunt Performers", 3],
    ["Thanks", 7],
    ["Zebra Wranglers", 4],
    ["  cast  ", 0],
    ["Production Designer", 2],
    ["Edited by", 5],
    ["© 2026 Someone", 7],
    ["(C)  2026", 7],
    ["Camera Rentals", 7],
    ["Story Artists", 2],
    ["Storyboard", 4],
    ["Lighting Artists", 5],
    ["Casting Associates", 4],
    ["Main Title Sequence", 5],
    ["Sound   Post", 6],
    ["Dailies Lab", 5],
    ["Boom Operator", 1],
    ["Drone Team", 1],
    ["Crew", 1],
    ["Crewmembers", 4],
    ["Scenic Artists", 2],
    ["Armorer", 3],
    ["Animal Welfare", 4],
    ["production   office", 1],
  ])("%j → %i", (heading, phase) => {
    expect(phaseForHeading(heading)).toBe(phase);
  });

  it("knows the 65 exact headings", () => {
    expect(headingPhases.size).toBe(65);
  });
});

describe("phase helpers", () => {
  it("blockPhase ignores a phase outside 0 … 7", () => {
    expect(blockPhase({ ...newBlock("pairs"), heading: "MUSIC", phase: 9 })).toBe(6);
    expect(blockPhase({ ...newBlock("pairs"), heading: "MUSIC", phase: 2 })).toBe(2);
    expect(blockPhase({ ...newBlock("pairs"), heading: "MUSIC", phase: 1.5 })).toBe(6);
    expect(blockPhase({ id: "c", type: "card", heading: "", label: "Directed by", lines: [] })).toBe(0);
  });

  it("ink and fill fall back to Support", () => {
    expect(departmentPhases).toHaveLength(8);
    expect(phaseInk(3)).toBe("#df6a54");
    expect(phaseFill(3)).toBe("#ab3b28");
    expect(phaseInk(-1)).toBe(departmentPhases[4].ink);
    expect(phaseFill(8)).toBe(departmentPhases[4].fill);
  });
});

describe("corpus", () => {
  const corpus: HeadingCorpus = {
    ...headingCorpus,
    printed: [{ heading: "CAST", counts: [80, 90, 10, 16] }],
  };

  it("normalises headings before counting", () => {
    expect(headingPrintCount("Cast:", corpus)).toBe(196);
    expect(headingPrintCount("  cast  .", corpus)).toBe(headingPrintCount("CAST", corpus));
    expect(headingPrintCount("CAMERA", corpus)).toBe(0);
  });

  it("gives arrangement shares per name count", () => {
    const two = listArrangementShares(2)!;
    expect(two.column).toBeCloseTo(692 / 1618);
    expect(Object.values(two).reduce((a, b) => a + b, 0)).toBeCloseTo(1);
    expect(listArrangementShares(7)!.grid).toBeCloseTo(109 / 504);
    expect(listArrangementShares(40)!.paragraph).toBeCloseTo(100 / 313);
    expect(listArrangementShares(1)).toBeUndefined();
    expect(listArrangementShares(0)).toBeUndefined();
  });

  it("sets runs of up to three names as pairs", () => {
    expect(gutterPairMax).toBe(3);
  });
});

describe("department orders", () => {
  it("animated order has 58 distinct headings and leaves out PRODUCTION OFFICE", () => {
    expect(animatedDepartmentOrder).toHaveLength(58);
    expect(new Set(animatedDepartmentOrder).size).toBe(58);
    expect(animatedDepartmentOrder).not.toContain("PRODUCTION OFFICE");
    expect(animatedDepartmentOrder[22]).toBe("CLIENT");
    expect(animatedDepartmentOrder[44]).toBe("DUBBING");
  });

  it("documentary order has 43 headings with the insertions in place", () => {
    const order = documentaryDepartmentOrder;
    expect(order).toHaveLength(43);
    expect(new Set(order).size).toBe(43);
    expect(order.slice(0, 3)).toEqual(["FILMMAKERS", "CAST", "PRODUCTION"]);
    const after = (a: string) => order[order.indexOf(a) + 1];
    expect(after("PRODUCTION SOUND")).toBe("RECREATIONS");
    expect(after("EDITORIAL")).toBe("ARCHIVAL");
    expect(after("ARCHIVAL")).toBe("GRAPHICS & ANIMATION");
    expect(after("MUSIC")).toBe("LEGAL");
    expect(after("SPECIAL THANKS")).toBe("FUNDERS");
    expect(order).not.toContain("PRODUCTION OFFICE");
    expect(standardDepartments).toHaveLength(43);
  });
});

describe("roles to departments", () => {
  it.each([
    ["Crowd Simulation Artist", "LIGHTING", "CHARACTER EFFECTS"],
    ["Storyboard Artist", "ART", "STORY"],
    ["Groomer", "X", "CHARACTER EFFECTS"],
    ["FX Artist", "X", "EFFECTS"],
    ["Compositor", "X", "LIGHTING"],
    ["Lookdev Artist", "X", "LOOK DEVELOPMENT"],
    ["Previsualization Artist", "X", "LAYOUT"],
    ["Technical Director", "X", "RENDERING"],
    ["Concept Art Lead", "X", "ART DEPARTMENT"],
    ["Production Coordinator", "PRODUCTION OFFICE", "PRODUCTION"],
    ["Accountant", "ACCOUNTING", "ACCOUNTING"],
    // "rig" is a whole word: Rigoletto is not rigging
    ["Rigoletto Consultant", "MUSIC", "MUSIC"],
  ])("animated %j in %s → %s", (role, dept, expected) => {
    expect(animatedDepartmentFor(role, dept)).toBe(expected);
  });

  it.each([
    ["Drama Teacher", "CAST", "CAST"],
    ["Recreation Actor", "CAST", "RECREATIONS CAST"],
    ["Drama Director", "CAMERA", "RECREATIONS"],
    ["Drama Casting Director", "X", "RECREATIONS"],
    ["Reconstruction Unit Gaffer", "ELECTRIC", "RECREATIONS"],
    ["Re-enactment Performer", "X", "RECREATIONS CAST"],
    ["Dramatization Producer", "X", "RECREATIONS"],
    ["Gaffer", "RECREATIONS", "RECREATIONS"],
    ["Gaffer", "RECREATIONS CAST", "RECREATIONS CAST"],
    ["Motion Graphics Designer", "POST", "GRAPHICS & ANIMATION"],
    ["Illustrator", "X", "GRAPHICS & ANIMATION"],
    ["Archive Researcher", "X", "ARCHIVAL"],
    ["Line Producer", "PRODUCTION OFFICE", "PRODUCTION"],
    ["Colorist", "POST PRODUCTION", "POST PRODUCTION"],
  ])("documentary %j in %s → %s", (role, dept, expected) => {
    expect(documentaryDepartmentFor(role, dept)).toBe(expected);
  });
});
