import { beforeEach, describe, expect, test, vi } from "vitest";
import { namesKeptKey } from "../edit/blockActions";
import { blankRoll, newDefaultRollConfig, type Block, type Roll } from "../model/roll";
import type { Finding } from "./finding";
import { lintRoll } from "./lint";
import {
  editDistance,
  near,
  nearNamePairs,
  nameConsistencyCount,
  nameConsistencyFindings,
  rememberedNameCount,
  resetNameMemo,
  revisionSpellingFindings,
  rollNames,
} from "./names";

const rollOf = (blocks: Block[], patch: Partial<Roll> = {}): Roll => ({
  ...blankRoll(newDefaultRollConfig()),
  blocks,
  ...patch,
});
const names = (id: string, list: string[], heading = "CREW"): Block => ({
  id,
  type: "names",
  heading,
  rows: list.map((name, i) => ({ id: `${id}r${i}`, name })),
});
const of = (fs: Finding[], rule: string) => fs.filter((f) => f.rule === rule);

beforeEach(resetNameMemo);

test.each([
  ["Toben Arkwel", "Tobin Arkwell", true],
  ["Ann Lee", "Anne Lee", true],
  ["Al Li", "Al Lo", false],
  ["Al Li", "AL LI", false],
  ["Jo Dean Smith", "JO DEAN SMITH", true],
  ["Jo Dean Smith", "Jo Dean Smith", false],
  ["J. Arkwell", "J Arkwell", true],
  ["Marguerite Olsen", "Marguerite Olsenberg", false],
  ["Abcdefgh", "Ijklmnop", false],
  ["Katherine Bowe", "Catherine Bowe", true],
  ["Kathryn Bowe", "Katherine Bowe", false],
])("near(%j, %j) is %s", (a, b, expected) => {
  expect(near(a, b)).toBe(expected);
  expect(near(b, a)).toBe(expected);
});

test("the case test comes first only when asked", () => {
  expect(near("Al Li", "AL LI", true)).toBe(true);
  expect(near("Al Li", "Al Lo", true)).toBe(false);
});

describe("name consistency", () => {
  test("near pairs are reported on the later name, in roll order", () => {
    const roll = rollOf([
      names("b1", ["Ann Lee", "Toben Arkwel", "J. Arkwell", "K. Arkwell"]),
      names("b2", ["Tobin Arkwell", "Anne Lee"]),
    ]);
    expect(nameConsistencyFindings(roll).map((f) => [f.message, f.blockId, f.rowId, f.spelling])).toEqual([
      ['"Ann Lee" and "Anne Lee" are a letter or two apart. One may be a typo.', "b2", "b2r1", ["Ann Lee", "Anne Lee"]],
      [
        '"Toben Arkwel" and "Tobin Arkwell" are a letter or two apart. One may be a typo.',
        "b2",
        "b2r0",
        ["Toben Arkwel", "Tobin Arkwell"],
      ],
    ]);
  });

  test("a kept pair goes, and editing either name reports the new pair", () => {
    const roll = rollOf([names("b1", ["Ann Lee", "Anne Lee"])]);
    expect(nameConsistencyFindings(roll)).toHaveLength(1);
    const kept = { ...roll, namesKept: [namesKeptKey("Ann Lee", "Anne Lee")] };
    expect(nameConsistencyFindings(kept)).toEqual([]);
    const edited = { ...kept, blocks: [names("b1", ["Ann Lee", "Annie Lee"])] };
    expect(nameConsistencyFindings(edited).map((f) => f.spelling)).toEqual([["Ann Lee", "Annie Lee"]]);
  });

  test("names on titled cards count, initials and acronyms on them do not", () => {
    const card: Block = {
      id: "c",
      type: "card",
      heading: "",
      label: "Produced by",
      lines: ["Ann Lee & J.R.", "and ABC", "Name"],
    };
    const untitled: Block = { id: "u", type: "card", heading: "", label: " ", lines: ["Zed Quill"] };
    expect(rollNames(rollOf([card, untitled, names("n", ["", " Bo Dean ", "New name"])]))).toEqual([
      { name: "Ann Lee", blockId: "c" },
      { name: "Bo Dean", blockId: "n", rowId: "nr1" },
    ]);
  });

  test("the edit distance agrees with the full table up to its cutoff", () => {
    let seed = 5;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const text = () =>
      Array.from({ length: Math.floor(random() * 9) }, () => "abcé"[Math.floor(random() * 4)]).join("");
    const full = (a: string, b: string) => {
      let prev = Array.from({ length: b.length + 1 }, (_, j) => j);
      for (let i = 1; i <= a.length; i++) {
        const row = [i];
        for (let j = 1; j <= b.length; j++)
          row.push(Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1)));
        prev = row;
      }
      return Math.min(prev[b.length], 3);
    };
    for (let k = 0; k < 3000; k++) {
      const a = text();
      const b = random() < 0.5 ? text() : a.slice(0, 2) + text().slice(0, 2) + a.slice(3);
      expect([a, b, editDistance(a, b)]).toEqual([a, b, full(a, b)]);
    }
  });

  // The memo keeps the rule incremental; whatever the edits, it must agree with checking every pair afresh.
  test("after any sequence of edits the memo equals the brute-force pairs", () => {
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    const stems = ["Ann Lee", "Toben Arkwel", "Marguerite Olsen", "Jo Dean", "Kathryn Bowe", "Al Li", "Priya Raman"];
    const mutate = (name: string) => {
      const i = Math.floor(random() * (name.length + 1));
      const c = pick("aeiouxyz ".split(""));
      return pick([
        name.slice(0, i) + c + name.slice(i),
        name.slice(0, i) + name.slice(i + 1),
        name.toUpperCase(),
        name,
      ]);
    };
    let current: string[] = stems.map(mutate);
    for (let step = 0; step < 300; step++) {
      const i = Math.floor(random() * current.length);
      const action = random();
      if (action < 0.5) current[i] = mutate(pick([current[i], pick(stems)]));
      else if (action < 0.75) current.push(mutate(pick(stems)));
      else if (current.length > 1) current.splice(i, 1);
      const distinct = [...new Set(current.filter((n) => n.trim() !== ""))];
      const brute = new Set<string>();
      for (let a = 0; a < distinct.length; a++) {
        for (let b = a + 1; b < distinct.length; b++)
          if (near(distinct[a], distinct[b])) brute.add(namesKeptKey(distinct[a], distinct[b]));
      }
      const memo = new Set(nearNamePairs(distinct).map(([a, b]) => namesKeptKey(a, b)));
      expect(memo).toEqual(brute);
    }
    current = [];
    expect(nearNamePairs(current)).toEqual([]);
  });

  // A roll opened whole remembers thousands of names at once and finds their pairs through an index of
  // name parts; it must find exactly the pairs that comparing every two names finds.
  test("many names remembered at once give the pairs of comparing every two", () => {
    let seed = 23;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    const syllables = "ka lo mi ra ve to su ne di ba po ler an es ton wick".split(" ");
    const word = (parts: number) => Array.from({ length: parts }, () => pick(syllables)).join("");
    const edit = (name: string) => {
      const i = Math.floor(random() * (name.length + 1));
      return pick([
        name.slice(0, i) + pick("aeiouxz".split("")) + name.slice(i),
        name.slice(0, i) + name.slice(i + 1),
        name.slice(0, i) + pick("aeiouxz".split("")) + name.slice(i + 1),
        name.toUpperCase(),
      ]);
    };
    const names = new Set<string>();
    while (names.size < 700) {
      const kind = random();
      if (kind < 0.5) names.add(`${word(1)} ${word(2)}`);
      else if (kind < 0.8 && names.size > 0) names.add(edit(pick([...names])));
      else if (kind < 0.9) names.add(`Person ${Math.floor(random() * 300)}`);
      else names.add(word(1));
    }
    const distinct = [...names];
    const brute = new Set<string>();
    for (let a = 0; a < distinct.length; a++)
      for (let b = a + 1; b < distinct.length; b++)
        if (near(distinct[a], distinct[b])) brute.add(namesKeptKey(distinct[a], distinct[b]));
    expect(brute.size).toBeGreaterThan(100);
    const memo = new Set(nearNamePairs(distinct).map(([a, b]) => namesKeptKey(a, b)));
    expect(memo).toEqual(brute);
  });

  // The rule looks only at blocks that changed since its last run; whatever the edits, its findings must
  // be those of a run from nothing (in a second copy of the module, so that this one's memo lives on).
  test("after any sequence of block edits the rule's findings equal a run from nothing", async () => {
    vi.resetModules();
    const fresh = await import("./names");
    let seed = 19;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
    const stems = [
      "Ann Lee",
      "Toben Arkwel",
      "Marguerite Olsen",
      "Jo Dean",
      "Kathryn Bowe",
      "Priya Raman",
      "J. Arkwell",
    ];
    const mutate = (name: string) => {
      const i = Math.floor(random() * (name.length + 1));
      return pick([
        name.slice(0, i) + pick("aeiou ".split("")) + name.slice(i),
        name.slice(0, i) + name.slice(i + 1),
        name,
      ]);
    };
    let n = 0;
    const block = (): Block =>
      names(
        `b${n++}`,
        Array.from({ length: 1 + Math.floor(random() * 3) }, () => mutate(pick(stems))),
      );
    let blocks: Block[] = [block(), block(), block()];
    const view = (fs: Finding[]) => fs.map((f) => [f.spelling, f.blockId, f.rowId]);
    const nearNamePairsOf = (m: typeof fresh, bs: Block[]) =>
      m
        .nameConsistencyFindings(rollOf(bs))
        .slice(0, 2)
        .map((f) => namesKeptKey(f.spelling![0], f.spelling![1]));
    for (let step = 0; step < 200; step++) {
      const i = Math.floor(random() * blocks.length);
      const action = random();
      if (action < 0.45) {
        const b = blocks[i] as Extract<Block, { type: "names" }>;
        const rows = b.rows.map((r) => (random() < 0.5 ? { ...r, name: mutate(pick([r.name, pick(stems)])) } : r));
        blocks = blocks.map((x, j) => (j === i ? { ...b, rows } : x));
      } else if (action < 0.6) blocks = [...blocks.slice(0, i), block(), ...blocks.slice(i)];
      else if (action < 0.75 && blocks.length > 1) blocks = blocks.filter((_, j) => j !== i);
      else if (action < 0.9) blocks = [...blocks.slice(i), ...blocks.slice(0, i)];
      else blocks = [...blocks, blocks[i]];
      // Now and then a pair is declared two people; the count made without findings must follow it.
      const kept = step % 7 === 0 ? nearNamePairsOf(fresh, blocks) : [];
      const roll = rollOf(blocks, { namesKept: kept });
      fresh.resetNameMemo();
      const fromNothing = fresh.nameConsistencyFindings(roll);
      expect(view(step % 2 === 0 ? nameConsistencyFindings(roll) : fromNothing)).toEqual(view(fromNothing));
      expect(nameConsistencyCount(roll)).toBe(fromNothing.length);
      expect(rememberedNameCount()).toBe(new Set(rollNames(roll).map((x) => x.name)).size);
    }
  });

  test("names changed since a saved version", () => {
    const before = rollOf([names("b1", ["Tobin Arkwell", "Al Li", "Jo Dean"])]);
    const now = rollOf([names("b1", ["Toben Arkwel", "AL LI", "Jo Dean", "Zed Quill"])]);
    expect(revisionSpellingFindings(now, before).map((f) => [f.message, f.rowId])).toEqual([
      ['"Tobin Arkwell" is now "Toben Arkwel".', "b1r0"],
      ['"Al Li" is now "AL LI".', "b1r1"],
    ]);
  });
});

describe("per-block checks", () => {
  const card = (lines: string[]): Block => ({ id: "c", type: "card", heading: "", label: "Directed by", lines });
  const rules = (blocks: Block[], patch: Partial<Roll> = {}) => lintRoll(rollOf(blocks, patch));

  test.each<[string, Block[], [string, string, string][]]>([
    ["a card whose only line is empty", [card([""])], [["empty-field", "error", "It will print with nobody on it."]]],
    [
      "a card with a blank line between names",
      [card(["Ann Lee", "", "Bo Dean"])],
      [["empty-field", "warning", "It shows as a gap between the names."]],
    ],
    [
      "a card still saying Name",
      [card(["Name"])],
      [["placeholder-name", "warning", 'It still says "Name", and will print that way.']],
    ],
    [
      "six placeholder rows",
      [names("n", ["Name", "Name", "New name", "Name", "Name", "Name", "Jo Dean"])],
      [["placeholder-name", "warning", '6 credits here still say "Name", and will print that way.']],
    ],
    [
      "blank names",
      [names("n", ["", " ", "Jo Dean"])],
      [["empty-field", "error", "2 here will print with a blank where the name goes."]],
    ],
    [
      "a surname initial",
      [names("n", ["Jo D.", "Al Pine"])],
      [["initial-name", "warning", '"Jo D." has only an initial for a surname. The roll will print it as it is.']],
    ],
    [
      "a first-name initial",
      [names("n", ["J. Dean"])],
      [["initial-name", "info", '"J. Dean" has only an initial for a first name. The roll will print it as it is.']],
    ],
    [
      "five initials",
      [names("n", ["A. Bee", "C. Dee", "E. Eff", "G Hay", "Iv J"])],
      [
        [
          "initial-name",
          "warning",
          "5 names here have only an initial (A. Bee, C. Dee, E. Eff and 2 more). The roll will print them as they are.",
        ],
      ],
    ],
    [
      "credits under NOT SORTED",
      [
        {
          id: "p",
          type: "pairs",
          heading: "not sorted",
          rows: [
            { id: "r1", role: "Grip", name: "Jo Dean" },
            { id: "r2", role: "", name: "Al Pine" },
            { id: "r3", role: "", name: "" },
            { id: "r4", role: "Medic", name: "Bo Ray" },
            { id: "r5", role: "", name: "Cy Moss" },
          ],
        },
      ],
      [
        ["empty-field", "error", "It will print with a blank where the name goes."],
        ["not-sorted", "warning", "4 credits (Grip, Jo Dean; Al Pine and 2 more) will print under NOT SORTED."],
      ],
    ],
  ])("%s", (_name, blocks, expected) => {
    const wanted = new Set(["empty-field", "placeholder-name", "initial-name", "not-sorted"]);
    const found = rules(blocks).filter((f) => wanted.has(f.rule));
    expect(found.map((f) => [f.rule, f.severity, f.message])).toEqual(expected);
  });

  test("initials carry each row for a full-name field", () => {
    const [f] = of(rules([names("n", ["Jo D.", "Al Pine", "K. Moss"])]), "initial-name");
    expect(f.initials).toEqual([
      { rowId: "nr0", name: "Jo D." },
      { rowId: "nr2", name: "K. Moss" },
    ]);
    expect(f.ask).toBe("Some names are only initials.");
  });
});

describe("titles", () => {
  const crew = (rows: [string, string][], patch: Partial<Roll> = {}) =>
    lintRoll(
      rollOf(
        [
          {
            id: "p",
            type: "pairs",
            heading: "CAMERA",
            rows: rows.map(([role, name], i) => ({ id: `r${i}`, role, name })),
          },
        ],
        patch,
      ),
    ).filter((f) => f.rule.startsWith("role-"));

  test("a shared title in the singular, another spelling, capitals only", () => {
    expect(
      crew([
        ["Camera Operator", "Al Pine"],
        ["", "Bo Dean"],
        ["", "Name"],
      ]).map((f) => [f.rule, f.message, f.fix, f.keep]),
    ).toEqual([
      [
        "role-plural",
        "2 people share it. A shared title is written in the plural.",
        { role: "Camera Operators" },
        { role: "Camera Operator", standard: "Camera Operator", forRoll: false },
      ],
    ]);
    expect(crew([["1st AC", "Al Pine"]]).map((f) => [f.rule, f.message, f.ask, f.keep?.forRoll])).toEqual([
      ["role-title", "Most released rolls write it that way.", "Write this title as “First Assistant Camera”?", true],
    ]);
    expect(crew([["GAFFER", "Al Pine"]]).map((f) => [f.message, f.keep?.forRoll])).toEqual([
      ["To show capitals on the roll, set them in the text style.", false],
    ]);
  });

  test("kept titles, preferences, regional forms and unknown titles", () => {
    expect(crew([["1st AC", "Al"]], { titlesKept: { r0: "1st AC" } })).toEqual([]);
    expect(crew([["1st A.C.", "Al"]], { titlesKept: { r0: "1st AC" } })).toHaveLength(1);
    expect(crew([["Focus Puller", "Al"]])).toEqual([]);
    expect(crew([["Banana Wrangler", "Al"]])).toEqual([]);
    expect(crew([["DP", "Al"]], { titlePreferences: { "Director of Photography": "Cinematographer" } })[0].fix).toEqual(
      { role: "Cinematographer" },
    );
  });
});

describe("legal lines", () => {
  const text = (lines: string[]): Block => ({ id: "t", type: "text", heading: "", lines });
  const legal = (blocks: Block[], patch: Partial<Roll> = {}) => {
    const ids = new Set(["no-copyright", "placeholder-copyright", "blank-number", "humane-mark", "ending-logo"]);
    return lintRoll(rollOf(blocks, patch)).filter((f) => ids.has(f.rule));
  };

  test.each<[string, Block[], [string, string | undefined][]]>([
    ["no copyright line", [names("n", ["Jo Dean"])], [["no-copyright", undefined]]],
    ["only placeholder names", [names("n", ["Name"])], []],
    [
      "a placeholder copyright",
      [text(["© 2025 Production Company"])],
      [["placeholder-copyright", "The copyright line is still a placeholder."]],
    ],
    [
      "a blank certificate number",
      [text(["All rights reserved.", "No. ______"])],
      [["blank-number", "The rating certificate number is blank."]],
    ],
    [
      "a blank humane number",
      [text(["Copyright", "(AH ____)"])],
      [["blank-number", "The American Humane number is blank."]],
    ],
    [
      "the humane mark alone",
      [text(["©", "No animals were harmed in the making"])],
      [["humane-mark", "Did American Humane monitor this film?"]],
    ],
    ["the humane mark with American Humane", [text(["©", "No animals were harmed. American Humane monitored"])], []],
  ])("%s", (_name, blocks, expected) => {
    expect(legal(blocks).map((f) => [f.rule, f.rule === "no-copyright" ? undefined : f.ask])).toEqual(expected);
  });

  test("captions of logo blocks are legal texts and ending logos without a file are named", () => {
    const logos: Block = {
      id: "l",
      type: "logo",
      heading: "",
      logos: [{ id: "x", src: "asset:a.png", imgWidth: 1, imgHeight: 1, slot: 1 }],
      columns: 2,
      gridRows: 1,
      logoHeight: 100,
      gapX: 0,
      gapY: 0,
      captionsBelow: { "0": "No. ____\nCopyright" },
      slotNames: { "0": "MPA", "1": "IATSE" },
    };
    const found = legal([logos], { ending: { blocks: ["l"] } });
    expect(found.map((f) => [f.rule, f.ask, f.fix])).toEqual([
      ["blank-number", "The rating certificate number is blank.", { finishRoll: true }],
      ["ending-logo", "MPA has no file yet.", { finishRoll: true }],
    ]);
  });
});
