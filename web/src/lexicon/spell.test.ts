import { crewWords } from "./crewWords";
import { isMisspelt, loadWordSet, registerWordListLoader, spellSuggestions, type WordSet } from "./spell";

// Letter-only filler so a small fixture still counts as a real dictionary.
function filler(n: number): string[] {
  const out: string[] = [];
  for (let i = 0; out.length < n; i++) {
    let s = "";
    for (let k = i; ; k = Math.floor(k / 26) - 1) {
      s = String.fromCharCode(122 - (k % 26)) + s;
      if (k < 26) break;
    }
    out.push("qx" + s);
  }
  return out;
}

const dictionary = [
  "recording",
  "ordinator",
  "run",
  "wrap",
  "director",
  "producer",
  "camera",
  "operator",
  "assistant",
  "editor",
  "sound",
  "mixer",
  "music",
  "design",
  "designer",
  "carry",
  "hope",
];

async function setFrom(lines: string[]): Promise<WordSet | null> {
  registerWordListLoader(async () => lines.join("\n"));
  return loadWordSet();
}

describe("word set", () => {
  test("a list of 999 lines is no dictionary, one of 1,000 is, with the crew words added", async () => {
    expect(await setFrom(filler(999))).toBeNull();
    const set = await setFrom(filler(1000));
    expect(set?.has("gaffer")).toBe(true);
    expect(set?.size).toBe(1000 + crewWords.length);
  });

  test("built once per loader; a failing loader means no set", async () => {
    let calls = 0;
    registerWordListLoader(async () => (calls++, filler(1000).join("\n")));
    const [a, b] = await Promise.all([loadWordSet(), loadWordSet()]);
    expect(a).toBe(b);
    expect(calls).toBe(1);
    registerWordListLoader(async () => {
      throw new Error("read /usr/share/dict/words: no such file");
    });
    expect(await loadWordSet()).toBeNull();
  });

  test("lines are trimmed, lower-cased and CRLF ends are handled", async () => {
    const set = await setFrom([...filler(1000), "  Director\r", "Camera"]);
    expect(set?.has("director")).toBe(true);
    expect(set?.has("camera")).toBe(true);
  });
});

describe("isMisspelt", async () => {
  const words = (await setFrom([...filler(1000), ...dictionary]))!;
  test.each([
    ["DGA", false], // acronym
    ["U.S.", false], // capitals and dots
    ["Jr.", false], // short abbreviation
    ["2nd", false], // digits
    ["abcde.", false], // up to five letters before a dot
    ["abcdef.", true], // longer: tested without the dot
    ["Director.", false],
    ["co-ordinator", false], // "co" is a prefix, "ordinator" is tested alone
    ["co-ordinater", true],
    ["re-recording", false],
    ["grips", false], // crew word plus s
    ["dollies", false], // ies -> y
    ["wrapping", false], // doubled letter before ing
    ["running", false],
    ["Designers", false],
    ["producer’s", false], // curly apostrophe
    ["Directer", true],
    ["x", false], // too short to judge
    ["hoping", false], // ing -> e
    ["carried", true], // ied is not a stem rule
  ])("%s → %s", (word, misspelt) => {
    expect(isMisspelt(words, word)).toBe(misspelt);
  });
});

describe("spellSuggestions", async () => {
  const words = (await setFrom([...filler(1000), ...dictionary, "directors", "direction", "dictator", "editors"]))!;
  test("one edit first, ranked by shared ends, then length, then alphabet", () => {
    // "editor" is one edit away and shares both ends; "editors" is two edits away with no shared end.
    // The crew word "dit" is two deletions away and shares less of both ends.
    expect(spellSuggestions(words, "editr")).toEqual(["editor", "editors", "dit"]);
    // A longer word spends the budget before the insertions that would lead to "directors".
    expect(spellSuggestions(words, "directr")).toEqual(["director"]);
  });

  test("a capital first letter carries over; long words get nothing", () => {
    expect(spellSuggestions(words, "Operater")[0]).toBe("Operator");
    expect(spellSuggestions(words, "a".repeat(25))).toEqual([]);
  });

  test("the same words as spelling out every two-edit candidate under the same budget", () => {
    const edits = (w: string) => {
      const out: string[] = [];
      for (let i = 0; i < w.length; i++) out.push(w.slice(0, i) + w.slice(i + 1));
      for (let i = 0; i + 1 < w.length; i++) out.push(w.slice(0, i) + w[i + 1] + w[i] + w.slice(i + 2));
      for (let i = 0; i < w.length; i++)
        for (const c of "abcdefghijklmnopqrstuvwxyz") if (c !== w[i]) out.push(w.slice(0, i) + c + w.slice(i + 1));
      for (let i = 0; i <= w.length; i++)
        for (const c of "abcdefghijklmnopqrstuvwxyz") out.push(w.slice(0, i) + c + w.slice(i));
      return out;
    };
    const reference = (word: string) => {
      const found = new Set<string>();
      const first = edits(word);
      for (const c of first) if (c !== word && words.has(c)) found.add(c);
      let budget = 120000;
      for (const c of first) {
        if (found.size > 60 || budget <= 0) break;
        budget -= 54 * c.length;
        for (const d of edits(c)) if (d !== word && words.has(d)) found.add(d);
      }
      return found;
    };
    for (const word of ["editr", "directr", "camra", "opertor", "mxer", "sond", "qxab", "desgner", "ab", "hpe"]) {
      const all = spellSuggestions(words, word, 1000);
      expect(new Set(all)).toEqual(reference(word));
    }
  });

  test("at most the wanted number", () => {
    expect(spellSuggestions(words, "qxa", 3).length).toBeLessThanOrEqual(3);
    expect(spellSuggestions(words, "qxa").length).toBeLessThanOrEqual(6);
  });
});
