// Readers on one long cell: each shape of text the patterns of the crew
// reading, the missed-people pass, the call-sheet date and the music readers
// meet, at a base length and at 10 and 100 times it. A pattern linear in its
// input costs about 10 and 100 times the base; a quadratic one 100 and 10,000.
// Prints milliseconds and the two ratios for each shape. Run: node bench/long_cells.bench.mjs [base]
import { f, loadModules } from "./pure.mjs";

const { grid, missed, sheet, music } = await loadModules({
  grid: "src/reading/crew/grid.ts",
  missed: "src/reading/crew/missedPeople.ts",
  sheet: "src/reading/callSheet.ts",
  music: "src/reading/music/log.ts",
});

const base = Number(process.argv[2] ?? 500);
const repeat = (unit, n) => unit.repeat(Math.ceil(n / unit.length)).slice(0, n);
const shapes = {
  "letters, no spaces": (n) => repeat("x", n),
  "capitalised words": (n) => repeat("Mary Ann ", n),
  "spaces inside": (n) => `a${repeat(" ", n - 2)}b`,
  "capitals and apostrophes": (n) => repeat("O'A.", n),
  digits: (n) => repeat("1", n),
  "at signs and dots": (n) => repeat("a@b.", n),
  "one at sign": (n) => `a@${repeat("b", n)}`,
  "open brackets": (n) => repeat("(", n),
  "dashes and colons": (n) => repeat("-: ", n),
  "month names": (n) => repeat("Mar 3 ", n),
  "episode words": (n) => repeat("Ep 1, ", n),
  quotes: (n) => repeat("\"'", n),
};

function readAll(text) {
  const g = [
    ["Position", "Name"],
    ["Gaffer", text],
    [text, "Mary Jones"],
  ];
  const read = grid.readCrewGrid(g);
  missed.findMissedPeople(g, read, {});
  sheet.callSheetDate(g);
  sheet.findEpisodes(g, text);
  music.readMusicTabs([{ name: "", rows: g }]);
}

function ms(text) {
  const t0 = performance.now();
  readAll(text);
  return performance.now() - t0;
}

console.log(
  `one cell of ${base}, ${base * 10} and ${base * 100} characters (load ${(await import("node:os")).loadavg()[0].toFixed(1)})`,
);
for (const [name, make] of Object.entries(shapes)) {
  ms(make(base));
  const [a, b, c] = [base, base * 10, base * 100].map((n) => ms(make(n)));
  console.log(
    `${name.padEnd(26)} ${f(a).padStart(8)} ${f(b).padStart(9)} ${f(c).padStart(10)} ms   x${f(b / a)} x${f(c / a)}`,
  );
}
