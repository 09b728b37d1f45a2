import { describe, expect, test } from "vitest";
import { standardDepartments } from "../model/departments";
import type { PairsBlock } from "../model/roll";
import {
  expandTitleAbbreviations,
  findTitle,
  lookupTitle,
  pluralTitle,
  sameLabel,
  standardTitle,
  standardizeTitles,
  suggestTitles,
  titleKey,
  titleLexicon,
  titleSpan,
} from "./titles";
import { headCreditLabels } from "./titlesHead";

describe("the lexicon data", () => {
  test("491 titles in 36 standard departments, each title once", () => {
    expect(titleLexicon).toHaveLength(491);
    const departments = new Set(titleLexicon.map((e) => e.department));
    expect(departments.size).toBe(36);
    for (const d of departments) expect(standardDepartments).toContain(d);
    expect(new Set(titleLexicon.map((e) => e.title)).size).toBe(491);
    expect(titleLexicon.filter((e) => e.regional).length).toBe(22);
  });

  test("every title, plural and other spelling looks up to its own entry; regional forms come back regional", () => {
    for (const entry of titleLexicon) {
      expect(lookupTitle(entry.title)?.entry, entry.title).toBe(entry);
      if (entry.plural) expect(lookupTitle(entry.plural), entry.plural).toMatchObject({ entry, plural: true });
      for (const also of entry.also ?? []) expect(lookupTitle(also)?.entry, also).toBe(entry);
      for (const r of entry.regional ?? []) expect(lookupTitle(r), r).toMatchObject({ entry, regional: true });
    }
  });
});

test.each([
  ["Asst. Camera Op", "assistant camera operator"],
  ["Add’l 2nd AD", "additional second ad"],
  ["Hair & Make-Up Artist", "hair and makeup artist"],
  ["Make up Dept. Head", "makeup department head"],
  ["Co-Producer", "coproducer"],
  ["VFX Sup", "visual effects supervisor"],
  ["Exec. Prod.", "executive producer"],
  ["  Genny   Op  ", "generator operator"],
  ["Writers' Assistant", "writers assistant"],
  ["", ""],
])("titleKey(%j) is %j", (text, key) => {
  expect(titleKey(text)).toBe(key);
});

describe("lookupTitle", () => {
  test.each([
    // text, entry title, form, plural flag
    ["B Cam 1st AC", "B Camera First Assistant", undefined, false],
    ["1st AC B Cam", "A Camera First Assistant", "B Camera First Assistant", false],
    ["1st AC A Cam", "A Camera First Assistant", undefined, false],
    ["Operator C Camera", "A Camera Operator", "C Camera Operator", false],
    ["B Cam Steadicam Operator", "Steadicam Operator", "B Camera Steadicam Operator", false],
    ["Additional Grip", "Grip", "Additional Grip", false],
    ["Addl. Grips", "Grip", "Additional Grip", true],
    ["Key/Best Boy Grip", "Key Grip", "Key / Best Boy Grip", false],
    ["Gaffer/Driver", "Gaffer", undefined, false],
    ["Truck 3", "Driver", undefined, false],
    ["Honey Wagon Driver", "Driver", undefined, false],
    ["Camera Truck - Driver", "Driver", undefined, false],
    ["Stakebed", "Driver", undefined, false],
    ["Sprinter 2 Grip", "Grip", undefined, false],
    ["Operator (Camera)", "Camera Operator", undefined, false],
    ["Driver (Walkies/Radios)", "Driver", undefined, false],
    ["Set PA (BG)", "Set Production Assistant", undefined, false],
    ["Foreman (Lumber)", "Foreman", "Lumber Foreman", false],
    ["Stage Foreman", "Foreman", "Stage Foreman", false],
    ["Best Boy - Grip", "Best Boy Grip", undefined, false],
    ["2nd Electrician", "Electrician", undefined, false],
    ["Grip #2", "Grip", undefined, false],
    ["Focus Puller", "First Assistant Camera", undefined, false],
    ["Transport Captains", "Transportation Captain", undefined, true],
  ])("%s", (text, title, form, plural) => {
    const m = lookupTitle(text);
    expect(m?.entry.title).toBe(title);
    expect(m?.form?.title).toBe(form);
    expect(m?.plural).toBe(plural);
  });

  test("derived forms carry their plural", () => {
    expect(lookupTitle("Additional Grip")?.form).toEqual({ title: "Additional Grip", plural: "Additional Grips" });
    expect(lookupTitle("1st AC B Cam")?.form?.plural).toBe("B Camera First Assistants");
    expect(lookupTitle("Stage Foreman")?.form?.plural).toBe("Stage Foremen");
  });

  test.each([
    "Second Unit",
    "Foreman (Wednesday) Extra",
    "Catering (Lunch)x",
    "Walkie / Radio",
    "Banana",
    "2nd Unit",
    "Operator (Banana)",
  ])("%s is no title", (text) => {
    expect(lookupTitle(text)).toBeNull();
  });

  test("a miss is remembered and answered the same way again", () => {
    expect(lookupTitle("Zzyzx Wrangler")).toBeNull();
    expect(lookupTitle("Zzyzx Wrangler")).toBeNull();
    expect(lookupTitle("Key Grip #4")).toEqual(lookupTitle("Key Grip #4"));
  });
});

test.each([
  ["Key Grip: Main Unit", "Key Grip"],
  ["Gaffer | Lighting Designer", "Gaffer"],
  ["Art Department - Set Designer", "Set Designer"],
  ["Chief Set Designer", "Set Designer"],
  ["Props Master, Armorer", "Property Master"],
])("findTitle(%j) finds %s", (text, title) => {
  expect(findTitle(text)?.entry.title).toBe(title);
});

test.each([
  ["Asst. Prod. Coord.", undefined, "Assistant Production Coordinator"],
  ["Set PA", undefined, "Set Production Assistant"],
  ["covid compliance ofc.", undefined, "COVID compliance Officer"],
  ["Tech Scout Driver", undefined, null],
  ["Key SFX Tech", "SPECIAL EFFECTS", "Key Special Effects Technician"],
  ["SFX Tech", undefined, "SFX Technician"],
  ["Grip/Electric Equipments", undefined, "Grip / Electric Equipment"],
  ["Dp.", undefined, "DP."],
  ["Key Grip", undefined, null],
])("expandTitleAbbreviations(%j, %j)", (text, department, out) => {
  expect(expandTitleAbbreviations(text, department)).toBe(out);
});

test.each([
  ["Camera Operator", 3, undefined, "Camera Operators"],
  ["Camera Operator", 1, undefined, null],
  ["camera operator", 1, undefined, "Camera Operator"],
  ["Camera Operators", 1, undefined, null],
  ["Focus Puller", 1, undefined, null],
  ["Banana Wrangler", 2, undefined, null],
  ["First AC", 1, undefined, "First Assistant Camera"],
  ["Additional Grip", 2, undefined, "Additional Grips"],
  ["DP", 1, { "Director of Photography": "Cinematographer" }, "Cinematographer"],
  ["Addl Grip", 1, { Grip: "Grip Person" }, "Additional Grip"],
  ["Production Desinger", 1, undefined, "Production Designer"],
])("standardTitle(%j, %i, %j) is %j", (title, count, prefs, out) => {
  expect(standardTitle(title, count, prefs)).toBe(out);
});

describe("suggestTitles", () => {
  test("an exact hit suggests its title, then titles that start with or contain the typed key", () => {
    expect(suggestTitles("dp")[0]).toBe("Director of Photography");
    const s = suggestTitles("gaff", 5);
    expect(s[0]).toBe("Gaffer");
    expect(s).toContain("Rigging Gaffer");
    expect(suggestTitles("focus puller")).toEqual([]);
    expect(suggestTitles("Gaffer")).not.toContain("Gaffer");
  });

  test("titles of the near department come first", () => {
    const any = suggestTitles("assistant", 3);
    const props = suggestTitles("assistant", 3, "PROPERTY");
    expect(props[0]).toBe("Assistant Property Master");
    expect(any[0]).not.toBe("Assistant Property Master");
    expect(suggestTitles("assistant", 2)).toHaveLength(2);
  });
});

test("titleSpan and standardizeTitles", () => {
  const rows = [
    { id: "r1", role: "Camera Operator", name: "A" },
    { id: "r2", role: "", name: "B" },
    { id: "r3", role: " ", name: "C" },
    { id: "r4", role: "First AC", name: "D" },
    { id: "r5", role: "Focus Puller", name: "E" },
  ];
  expect(titleSpan(rows, 0)).toBe(3);
  expect(titleSpan(rows, 3)).toBe(1);
  const block: PairsBlock = { id: "b1", type: "pairs", heading: "CAMERA", rows };
  const other = { id: "b2", type: "text" as const, heading: "", lines: ["Camera Operator"] };
  const { blocks, changes } = standardizeTitles([block, other], {});
  expect(changes).toEqual([
    { blockId: "b1", rowId: "r1", from: "Camera Operator", to: "Camera Operators" },
    { blockId: "b1", rowId: "r4", from: "First AC", to: "First Assistant Camera" },
  ]);
  expect((blocks[0] as PairsBlock).rows.map((r) => r.role)).toEqual([
    "Camera Operators",
    "",
    " ",
    "First Assistant Camera",
    "Focus Puller",
  ]);
  expect(blocks[1]).toBe(other);
  expect(block.rows[0].role).toBe("Camera Operator");
});

describe("headCreditLabels", () => {
  test.each([
    ["Director", {}, ["Directed by"]],
    ["A Film by", {}, ["Directed by"]],
    ["Director: Second Unit", {}, []],
    ["Director (uncredited)", {}, ["Directed by"]],
    ["Director of Photography", {}, ["Director of Photography"]],
    ["Director of Photography", { departmentHeads: false }, []],
    ["DP", {}, ["Director of Photography"]],
    ["Producer", {}, ["Produced by"]],
    ["Producer, p.g.a.", {}, []],
    ["Producer: p.g.a.", {}, ["Produced by"]],
    ["P.G.A. Producer", {}, ["Produced by"]],
    ["Executive Producers", {}, ["Executive Producer"]],
    ["EP", {}, ["Executive Producer"]],
    ["Film Editor", {}, ["Edited by"]],
    ["Coproducer", {}, ["Co-Producer"]],
    ["Head of Story", { animated: false }, []],
    ["VFX Supervisors", {}, ["Visual Effects Supervisor"]],
    ["Writer/Director", {}, ["Written by", "Directed by"]],
    ["Camera Operator", {}, []],
    ["Based on Characters Created by", {}, ["Based on Characters Created by"]],
  ])("%s %j", (title, options, labels) => {
    expect(headCreditLabels(title, options).map((l) => l.label)).toEqual(labels);
  });

  test("source credits rank before Produced by and are marked", () => {
    expect(headCreditLabels("Based on the novel “Wild Water” by")).toEqual([
      { label: "Based on the novel “Wild Water” by", rank: 5.25, source: true },
    ]);
    expect(headCreditLabels("from the memoir By")).toEqual([{ label: "From the memoir by", rank: 5.25, source: true }]);
    expect(headCreditLabels("Series Created By")).toEqual([{ label: "Series Created by", rank: 5.5, source: true }]);
    expect(headCreditLabels("Based on a True Story by")).toEqual([]);
    expect(headCreditLabels('Based on the play "Fences" by, Created by').map((l) => l.label)).toEqual([
      'Based on the play "Fences" by',
      "Created by",
    ]);
  });

  test("plurals and ranks come from the table", () => {
    expect(headCreditLabels("Executive Producer")).toEqual([
      { label: "Executive Producer", plural: "Executive Producers", rank: 7 },
    ]);
  });
});

test.each([
  ["Projectionist", "Projectionists"],
  ["Foreman", "Foremen"],
  ["FOREMAN", "FOREMEN"],
  ["Greensman", "Greensmen"],
  ["Camerawoman", null],
  ["GAFFER", "GAFFERS"],
  ["Fire Marshal", "Fire Marshals"],
  ["Catering Staff", null],
  ["Grip / Electric", null],
  ["Set Dresser (Day)", null],
  ["Actress", null],
  ["Producer", "Producers"],
])("pluralTitle(%j) is %j", (title, plural) => {
  expect(pluralTitle(title)).toBe(plural);
});

test.each([
  ["Producers", " producer ", true],
  ["Directed by", "directed bys", true],
  ["Editor", "Editors", true],
  ["Producer", "Produced by", false],
])("sameLabel(%j, %j) is %s", (a, b, same) => {
  expect(sameLabel(a, b)).toBe(same);
});
