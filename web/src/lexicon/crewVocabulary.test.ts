import { describe, expect, it } from "vitest";
import {
  creditedAs,
  departmentFromTitleWords,
  departmentOf,
  headerKind,
  headingDepartment,
  isAgentContactHeader,
  isBillingHeader,
  isNotesTab,
  isPlaceholderCell,
  isTailKind,
  splitDepartments,
  titleCase,
} from "./crewVocabulary";

describe("headerKind", () => {
  it.each<[unknown, string | null]>([
    ["Dept", "department"],
    ["Department", "department"],
    ["# Name", "name"],
    ["#", "index"],
    ["Name (Last, First)", "name"],
    ["E-Mail", "contact"],
    ["H/MU/W", "other"],
    ["Cast Member", "castName"],
    ["Crew Position", "role"],
    ["Given Name", "first"],
    ["Mood", null],
    [null, null],
  ])("%j -> %j", (cell, kind) => {
    expect(headerKind(cell)).toBe(kind);
  });

  it("marks contact and other columns as tail kinds and finds billing and agent columns", () => {
    expect(["contact", "other", "role", null].map((k) => isTailKind(k as never))).toEqual([true, true, false, false]);
    expect(["Cast #", "Billing Order", "Order", "Role"].map(isBillingHeader)).toEqual([true, true, true, false]);
    expect(["Agent Email", "Parent Phone", "Email"].map(isAgentContactHeader)).toEqual([true, true, false]);
  });
});

describe("departmentOf", () => {
  it.each<[string, string | null]>([
    ["Camera Dept. (Ch 4)", "CAMERA"],
    ["Electircal", "ELECTRIC"],
    ["Locatoins", "LOCATIONS"],
    ["GRIP DEPARTMENT CONT'D", "GRIP"],
    ["Production (Ch. 1 & 2)", "PRODUCTION"],
    ["Hair & Makeup", "MAKEUP"],
    ["Craft Service & Catering", "CRAFT SERVICE & CATERING"],
    ["Directed by", "FILMMAKERS"],
    ["Special Thanks", "SPECIAL THANKS"],
    ["Drama Unit", "RECREATIONS"],
    ["Sets", null],
    ["Dept.", null],
    ["Lunch Menu", null],
  ])("%j -> %j", (label, heading) => {
    expect(departmentOf(label)).toBe(heading);
  });

  it.each<[string, string | null]>([
    ["Camera", "CAMERA"],
    ["Director", "FILMMAKERS"],
    ["Casting Director Dept", "CASTING"],
    ["Thanks", "SPECIAL THANKS"],
    ["Second Unit Director or Assistant Dir", "PRODUCTION"],
    ["Costume Designer Department Crew", "COSTUME"],
    ["Costume Designer Crew", null],
    ["Tuesday", null],
  ])("headingDepartment(%j) -> %j", (heading, want) => {
    expect(headingDepartment(heading)).toBe(want);
  });

  it.each<[string, string | null]>([
    ["Honey Wagon 2", "TRANSPORTATION"],
    ["Camera Truck", "TRANSPORTATION"],
    ["Post Production Supervisor", "POST PRODUCTION"],
    ["Key Grip", "GRIP"],
    ["Payroll Clerk", "ACCOUNTING"],
    ["Bookkeeper", "ACCOUNTING"],
    ["Head Seamstress", "COSTUME"],
    ["Rotoscope Artist", "VISUAL EFFECTS"],
    ["Lighting TD", "ELECTRIC"],
    ["Re-Recording Engineer", "SOUND POST"],
    ["Studio Tutor", "PRODUCTION"],
    ["Greensman", "CONSTRUCTION"],
    ["Wizard", null],
  ])("departmentFromTitleWords(%j) -> %j", (title, want) => {
    expect(departmentFromTitleWords(title)).toBe(want);
  });

  it.each<[string, string[]]>([
    ["Camera & Grip", ["CAMERA", "GRIP"]],
    ["HAIR / MAKEUP / WARDROBE", ["HAIR", "MAKEUP", "COSTUME"]],
    ["Grip and Electric", ["GRIP", "ELECTRIC"]],
    ["Craft Service & Catering", []],
    ["Camera", []],
    ["Camera & Friends", []],
  ])("splitDepartments(%j)", (heading, want) => {
    expect(splitDepartments(heading)).toEqual(want);
  });
});

describe("isNotesTab", () => {
  it("takes a notes-like tab name unless its first row heads a crew list", () => {
    expect(
      isNotesTab("Parking Info", [
        ["", ""],
        ["Lot A", "Main St"],
      ]),
    ).toBe(true);
    expect(isNotesTab("Emergency Contacts", [[" - "], ["Position", "Name", "Phone"]])).toBe(false);
    expect(isNotesTab("Location Crew", [["Title", "First Name", "Last Name"]])).toBe(false);
    expect(isNotesTab("Location Crew", [["Title", "Phone"]])).toBe(true);
    expect(isNotesTab("Camera", [["Notes"]])).toBe(false);
  });
});

describe("isPlaceholderCell", () => {
  it.each<[string, boolean]>([
    ["TBD", true],
    ["n/a", true],
    ["xxx", true],
    ["???", true],
    ["[Name of Driver]", true],
    ["Per Jane Doe", true],
    ["See crew list above", true],
    ["First Name Last Name", true],
    ["Open", true],
    ["Perry Okafor", false],
    ["Seeley Booth", false],
    ["TBD Driver", false],
  ])("%j is %s", (text, want) => {
    expect(isPlaceholderCell(text)).toBe(want);
  });
});

describe("titleCase", () => {
  it.each<[string, string]>([
    ["KEY GRIP", "Key Grip"],
    ["1st ad", "1st AD"],
    ["DIT", "DIT"],
    ["Key grip", "Key grip"],
    ["ASSISTANT TO THE DIRECTOR", "Assistant to the Director"],
    ["THE BEST BOY", "The Best Boy"],
    ["best boy electric/rigging", "Best Boy Electric/Rigging"],
    ["stand-in for the lead", "Stand-In for the Lead"],
    ["head of hmu (2nd unit)", "Head of HMU (2nd Unit)"],
    ["vfx supervisor: london", "VFX Supervisor: london"],
    ["VFX SUPERVISOR: LONDON UNIT", "VFX Supervisor: London Unit"],
    ["sfx tech/in-house", "SFX Tech/In-House"],
  ])("%j -> %j", (role, want) => {
    expect(titleCase(role)).toBe(want);
  });
});

describe("creditedAs", () => {
  it.each<[string, { name: string; as?: string; uncredited: boolean }]>([
    ["Jane Okafor (uncredited)", { name: "Jane Okafor", uncredited: true }],
    ["Jane Okafor (as J. Okafor) (Uncredited)", { name: "Jane Okafor", as: "J. Okafor", uncredited: true }],
    ["Jane Okafor (voice, archive footage)", { name: "Jane Okafor", uncredited: false }],
    ["Jane Okafor (also Stunts)", { name: "Jane Okafor", uncredited: false }],
    ["Jane Okafor (Jr) (uncredited)", { name: "Jane Okafor (Jr)", uncredited: true }],
    ["Jane Okafor (uncredited, Jr)", { name: "Jane Okafor (uncredited, Jr)", uncredited: false }],
  ])("%j", (name, want) => {
    expect(creditedAs(name)).toEqual(want);
  });
});
