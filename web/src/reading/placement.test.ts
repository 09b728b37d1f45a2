import { describe, expect, it } from "vitest";
import { newRollConfig, type Block, type CardBlock, type PairsBlock, type Roll } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { person } from "./testPeople";
import { applyPlacement } from "./placementApply";
import { compareWithRoll, rollCredits, type PersonToPlace } from "./placementCompare";
import { insertIndex } from "./placementRanks";
import { planPlacement } from "./placement";
import { isVendorText, vendorKey } from "./vfxVendors";
import { noVendorWords } from "./noVendorWords";

function pairs(id: string, heading: string, rows: [string, string][]): PairsBlock {
  return { id, type: "pairs", heading, rows: rows.map(([role, name], i) => ({ id: `${id}r${i}`, role, name })) };
}

function card(id: string, label: string, lines: string[]): CardBlock {
  return { id, type: "card", heading: "", label, lines };
}

function roll(blocks: Block[], more: Partial<Roll> = {}): Roll {
  const base = buildNewRoll({ kind: "blank", config: newRollConfig() });
  return { ...base, blocks, ...more };
}

const small = () =>
  roll([
    card("dir", "Directed by", ["Ann Lee"]),
    pairs("cast", "CAST", [["Mara", "Jo Bell"]]),
    pairs("cam", "CAMERA", [
      ["Camera Operator", "Tim Oak"],
      ["First Assistant Camera", "Sue Fir"],
      ["Loader", "Ed Elm"],
    ]),
    pairs("grip", "GRIP", [
      ["Key Grip", "Bo Ash"],
      ["Grip", "Al Yew"],
    ]),
  ]);

function placeOne(r: Roll, p: PersonToPlace, options = {}) {
  return planPlacement(r, { add: [p], update: [] }, options);
}

describe("placement into the roll", () => {
  it.each([
    // name, role, department, block, row it follows (null = top)
    ["Kim Gale", "Grip", "GRIP", "grip", "gripr1"],
    ["Rex Moss", "Second Assistant Camera", "CAMERA", "cam", "camr1"],
    ["Liv Pine", "Key Grip", "GRIP", "grip", "gripr0"],
  ])("%s as %s joins %s after %s", (name, role, dept, block, after) => {
    const plan = placeOne(small(), person(name, role, dept));
    expect(plan.sections).toEqual([]);
    expect(plan.runs).toHaveLength(1);
    expect(plan.runs[0]).toMatchObject({ blockId: block, afterRowId: after });
    expect(plan.placed[0]).toMatchObject({ blockId: block, name });
  });

  it("a second Grip carries the title down; with standard titles the run becomes Grips", () => {
    const r = small();
    const plain = placeOne(r, person("Kim Gale", "grip", "GRIP"));
    expect(plain.runs[0].rows[0]).toMatchObject({ role: "", name: "Kim Gale" });
    const std = placeOne(r, person("Kim Gale", "Grip", "GRIP"), { standardTitles: true });
    expect(std.sets).toContainEqual({ blockId: "grip", rowId: "gripr1", field: "role", value: "Grips" });
    const out = applyPlacement(r, std, false).blocks.find((b) => b.id === "grip") as PairsBlock;
    expect(out.rows.map((x) => [x.role, x.name])).toEqual([
      ["Key Grip", "Bo Ash"],
      ["Grips", "Al Yew"],
      ["", "Kim Gale"],
    ]);
  });

  it("a new department opens a section in department order; a new Director goes onto the card", () => {
    const plan = planPlacement(
      small(),
      {
        add: [
          person("Pat Lime", "Gaffer", "ELECTRIC"),
          person("Zoe Reed", "Director", "FILMMAKERS"),
          person("Ian Cole", "Makeup Artist", "MAKEUP"),
        ],
        update: [],
      },
      {},
    );
    expect(plan.sections.map((s) => [s.heading, s.afterBlockId])).toEqual([
      ["ELECTRIC", "cam"],
      ["MAKEUP", "grip"],
    ]);
    expect(plan.cards).toEqual([
      { blockId: "dir", create: false, label: "Directed by", lines: ["Ann Lee", "Zoe Reed"], afterBlockId: null },
    ]);
    const blocks = applyPlacement(small(), plan, false).blocks;
    expect(blocks.map((b) => b.heading || (b as CardBlock).label)).toEqual([
      "Directed by",
      "CAST",
      "CAMERA",
      "ELECTRIC",
      "GRIP",
      "MAKEUP",
    ]);
    expect((blocks[3] as PairsBlock).byCredit).toBe(true);
  });

  it("with head cards not created, a Writer without a card goes to FILMMAKERS", () => {
    const plan = placeOne(small(), person("Ola Fen", "Writer", "FILMMAKERS"), { headCards: "existing" });
    expect(plan.cards).toEqual([]);
    expect(plan.sections[0]).toMatchObject({
      heading: "FILMMAKERS",
      afterBlockId: "dir",
      rows: [{ role: "Written by", name: "Ola Fen" }],
    });
  });

  it("a new card goes by head-credit order", () => {
    const plan = placeOne(small(), person("Ola Fen", "Writer", "FILMMAKERS"));
    expect(plan.cards[0]).toMatchObject({ create: true, label: "Written by", lines: ["Ola Fen"], afterBlockId: "dir" });
  });

  it("a day player under an existing title is credited as Additional, with its days", () => {
    const plan = placeOne(small(), person("Max Dew", "Grip", "GRIP", { days: 2, dayPlayer: true, shootDays: 40 }));
    expect(plan.runs[0]).toMatchObject({
      blockId: "grip",
      afterRowId: "gripr1",
      rows: [{ role: "Additional Grip", name: "Max Dew", day: { days: 2, of: 40 } }],
    });
  });

  it("fills a starter template's placeholder row before adding one", () => {
    const r = buildNewRoll({ kind: "full", config: newRollConfig() });
    const plan = placeOne(r, person("Kai Lund", "Key Grip", "GRIP"));
    const grip = r.blocks.find((b) => b.heading === "GRIP") as PairsBlock;
    expect(plan.sets).toEqual([{ blockId: grip.id, rowId: grip.rows[0].id, field: "name", value: "Kai Lund" }]);
    expect(plan.runs).toEqual([]);
  });

  it("a visual-effects vendor with four people gets its own section after VISUAL EFFECTS", () => {
    const r = roll([
      pairs("vfx", "VISUAL EFFECTS", [["Visual Effects Supervisor", "Una Vale"]]),
      pairs("mus", "MUSIC", [["Music Supervisor", "Cy Rowe"]]),
    ]);
    const names = ["Ada Hart", "Ben Hale", "Cal Hume", "Dee Holt"];
    const add = names.map((n, i) =>
      person(n, i === 3 ? "Compositor: Northlight Ltd. - London" : "Compositor: Northlight", "VISUAL EFFECTS"),
    );
    add.push(person("Eve Hill", "Compositor: Paint", "VISUAL EFFECTS"));
    const plan = planPlacement(r, { add, update: [] }, {});
    expect(plan.sections.map((s) => [s.heading, s.afterBlockId])).toEqual([["VISUAL EFFECTS BY NORTHLIGHT", "vfx"]]);
    expect(plan.sections[0].rows.map((x) => [x.role, x.name])).toEqual([
      ["Compositor", "Ben Hale"],
      ["", "Ada Hart"],
      ["", "Dee Holt"],
      ["", "Cal Hume"],
    ]);
    expect(plan.runs[0].rows[0]).toMatchObject({ name: "Eve Hill", role: "Compositor - Paint" });
  });

  it("the people of a place unit spanning five departments go to its unit ahead of POST PRODUCTION", () => {
    const r = roll([
      pairs("cam", "CAMERA", [["Camera Operator", "Tim Oak"]]),
      pairs("post", "POST PRODUCTION", [["Post Production Supervisor", "Ivy Dale"]]),
    ]);
    const malta = (n: string, role: string, d: string) => person(n, role, d, { places: { Malta: 10 } });
    const add = [
      malta("Ann One", "Gaffer", "ELECTRIC"),
      malta("Bob Two", "Key Grip", "GRIP"),
      malta("Cy Three", "Camera Operator", "CAMERA"),
      malta("Di Four", "Location Manager", "LOCATIONS"),
      malta("Ed Five", "Makeup Artist", "MAKEUP"),
      malta("Flo Six", "Set Decorator", "SET DECORATION"),
      person("Gus Home", "Boom Operator", "PRODUCTION SOUND"),
      person("Hal Home", "Gaffer", "ELECTRIC"),
      person("Ida Home", "Grip", "GRIP"),
      person("Jo Home", "Loader", "CAMERA"),
      person("Kit Home", "Carpenter", "CONSTRUCTION"),
    ];
    const plan = planPlacement(r, { add, update: [] }, {});
    const unit = plan.sections.find((s) => s.heading === "MALTA UNIT")!;
    expect(unit.unit).toBe(true);
    const order = applyPlacement(r, plan, false).blocks.map((b) => b.heading);
    expect(order.indexOf("MALTA UNIT")).toBe(order.indexOf("POST PRODUCTION") - 1);
    expect(unit.rows.map((x) => x.role).filter(Boolean)).toEqual([
      "Camera Operator",
      "Set Decorator",
      "Gaffer",
      "Key Grip",
      "Makeup Artist",
      "Location Manager",
    ]);
  });

  it("in a documentary, people as themselves are featured and actors of a real part form the recreations cast", () => {
    const r = roll([pairs("prod", "PRODUCTION", [["Producer", "Ann Lee"]])], { picture: "documentary" });
    const add = [
      person("Ida Moss", "Self", "CAST", { kind: "cast" }),
      person("Ray Vance", "Young Ida", "CAST", { kind: "cast" }),
      person("Tim Oak", "Archival Researcher", "PRODUCTION"),
    ];
    const plan = planPlacement(r, { add, update: [] });
    expect(plan.placed.map((p) => [p.name, p.heading])).toEqual([
      ["Ida Moss", "FEATURING"],
      ["Ray Vance", "CAST"],
      ["Tim Oak", "ARCHIVAL"],
    ]);
    const again = planPlacement(applyPlacement(r, plan, false), {
      add: [person("Joy Fen", "Herself", "CAST", { kind: "cast" })],
      update: [],
    });
    expect(again.sections).toEqual([]);
    expect(again.placed[0].heading).toBe("FEATURING");
  });

  it("in an animated roll a names block headed by the title or its plural takes the person; other roles find their animation department", () => {
    const names: Block = { id: "anim", type: "names", heading: "ANIMATORS", rows: [{ id: "n1", name: "Old Hand" }] };
    const r = roll([names], { picture: "animated" });
    const plan = planPlacement(r, {
      add: [person("Nia Cole", "Animator", "VISUAL EFFECTS"), person("Lu Park", "Lighting Artist", "VISUAL EFFECTS")],
      update: [],
    });
    expect(plan.runs).toEqual([
      { blockId: "anim", afterRowId: "n1", rows: [expect.objectContaining({ name: "Nia Cole", role: "" })] },
    ]);
    expect(plan.sections.map((x) => x.heading)).toEqual(["LIGHTING"]);
    const out = applyPlacement(r, plan, false).blocks.find((b) => b.id === "anim");
    expect(out).toMatchObject({ type: "names", rows: [{ id: "n1", name: "Old Hand" }, { name: "Nia Cole" }] });
    expect(Object.keys((out as { rows: object[] }).rows[1])).toEqual(["id", "name"]);
  });

  it("a plan with no adds and no updates leaves the blocks as they were", () => {
    const r = small();
    const out = applyPlacement(r, planPlacement(r, { add: [], update: [] }), false);
    expect(out.blocks).toEqual(r.blocks);
  });

  it("new sections sort by surname within each title, particles kept with the surname", () => {
    const r = roll([pairs("cam", "CAMERA", [["Camera Operator", "Tim Oak"]])]);
    const add = ["Zed Abel", "Ann van Berg", "Cy Adams"].map((n) => person(n, "Electrician", "ELECTRIC"));
    add.push(person("Gil Ross", "Gaffer", "ELECTRIC"));
    const plan = planPlacement(r, { add, update: [] }, { standardTitles: true });
    expect(plan.sections[0].rows.map((x) => [x.role, x.name])).toEqual([
      ["Gaffer", "Gil Ross"],
      ["Electricians", "Zed Abel"],
      ["", "Cy Adams"],
      ["", "Ann van Berg"],
    ]);
  });

  it("insertIndex: after the title's rows, else by title rank, else last", () => {
    const rows = [{ role: "Key Grip" }, { role: "" }, { role: "Dolly Grip" }];
    expect(insertIndex(rows, "Key Grip")).toBe(2);
    expect(insertIndex(rows, "Best Boy Grip")).toBe(2);
    expect(insertIndex(rows, "Grip")).toBe(3);
    expect(insertIndex(rows, "Underwater Basket Weaver")).toBe(3);
  });

  it("1,500 people against 1,500 rows keep every person and every row", () => {
    const depts = ["CAMERA", "GRIP", "ELECTRIC", "MAKEUP", "COSTUME"];
    const titles = ["Camera Operator", "Grip", "Electrician", "Makeup Artist", "Costumer"];
    const blocks = depts.map((d, i) =>
      pairs(
        `b${i}`,
        d,
        Array.from({ length: 300 }, (_, j) => [j === 0 ? titles[i] : "", `Old Person${i}x${j}`] as [string, string]),
      ),
    );
    const r = roll(blocks);
    const add = Array.from({ length: 1500 }, (_, k) => person(`New Person${k}`, titles[k % 5], depts[k % 5]));
    const plan = planPlacement(r, { add, update: [] });
    const out = applyPlacement(r, plan, false);
    const names = out.blocks.flatMap((b) => (b.type === "pairs" ? b.rows.map((x) => x.name) : []));
    expect(names).toHaveLength(3000);
    expect(new Set(plan.placed.map((p) => p.personId)).size).toBe(1500);
    expect((out.blocks[1] as PairsBlock).rows[300]).toMatchObject({ role: "", name: "New Person1" });
  });
});

describe("comparing people with the roll", () => {
  it("sorts people into already, different and new, and lists credits nobody names", () => {
    const r = small();
    const got = compareWithRoll(
      [
        person("Tim Oak", "Camera Operator", "CAMERA"),
        person("Sue Fir", "Loader", "CAMERA"),
        person("Jo Bell", "Boom Operator", "PRODUCTION SOUND"),
        person("Bo Asch", "Key Grip", "GRIP"),
        person("Ann Lee", "Director", "FILMMAKERS"),
        person("New One", "Grip", "GRIP"),
      ],
      r,
    );
    expect(got.already.map((x) => x.person.name)).toEqual(["Tim Oak", "Jo Bell", "Ann Lee"]);
    expect(got.different.map((x) => [x.person.name, x.what])).toEqual([
      ["Sue Fir", "title"],
      ["Bo Asch", "spelling"],
    ]);
    expect(got.new.map((x) => x.name)).toEqual(["New One"]);
    expect(got.notInFiles.map((c) => c.name)).toEqual(["Ed Elm", "Al Yew"]);
  });

  it("finds spellings up to the edits a name's length allows, and a credit written with an initial", () => {
    const r = roll([
      pairs("el", "ELECTRIC", [
        ["Gaffer", "Dana Kowalski"],
        ["Best Boy Electric", "J. Marsh"],
        ["Electrician", "Lu Pei"],
      ]),
    ]);
    const people = [
      // Two letters swapped for two others: the most two edits can change.
      person("Dana Kovalsky", "Gaffer", "ELECTRIC"),
      person("Jonah Marsh", "Best Boy Electric", "ELECTRIC"),
      // Three edits from Lu Pei is more than a short name allows.
      person("Li Paa", "Electrician", "ELECTRIC"),
    ];
    const first = compareWithRoll(people, r);
    expect(first.different.map((d) => [d.person.name, d.credit.name, d.what])).toEqual([
      ["Dana Kovalsky", "Dana Kowalski", "spelling"],
      ["Jonah Marsh", "J. Marsh", "spelling"],
    ]);
    expect(first.new.map((p) => p.name)).toEqual(["Li Paa"]);
    // Compared again, as when an answer changes, with one person read another way.
    const again = compareWithRoll([people[0], { ...people[1], role: "Rigging Gaffer" }, people[2]], r);
    expect(again.different.map((d) => [d.person.name, d.what])).toEqual([
      ["Dana Kovalsky", "spelling"],
      ["Jonah Marsh", "both"],
    ]);
  });

  it("roll credits carry titles down and skip placeholders", () => {
    const credits = rollCredits(
      roll([
        pairs("p", "GRIP CAST", [
          ["Key Grip", "A B"],
          ["", "C D"],
          ["Grip", "Name"],
        ]),
        card("c", "Music by", ["Name", "E F"]),
      ]),
    );
    expect(credits.map((c) => [c.role, c.name, c.cast])).toEqual([
      ["Key Grip", "A B", true],
      ["Key Grip", "C D", true],
      ["Music by", "E F", false],
    ]);
  });
});

describe("visual-effects vendors", () => {
  it.each([
    ["Northlight", true],
    ["Paint", false],
    ["Roto and Paint", false],
    ["London", false],
    ["Second Unit", false],
    ["Compositor", false],
    ["Dee Holt", false],
  ])("%s names a vendor: %s", (text, want) => expect(isVendorText(text, new Set(["dee holt"]))).toBe(want));

  it("every no-vendor word is refused and the keys drop suffixes and cities", () => {
    for (const w of noVendorWords) expect(isVendorText(w, new Set()), w).toBe(false);
    expect(vendorKey("The Northlight Ltd. London")).toBe("northlight");
  });
});
