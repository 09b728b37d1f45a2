// From reads to the roll: merging 60 call-sheet reads of 150 people each into
// one list of people, and placing 1,500 new people into a roll of 1,500 rows.
// The code is pure, so it runs in Node rather than the app window. Prints
// milliseconds. Run: node bench/placement.bench.mjs
import { f, loadModules, time } from "./pure.mjs";

const { merge, place } = await loadModules({ merge: "src/reading/mergeReads.ts", place: "src/reading/placement.ts" });
const { mergeReads } = merge;
const { planPlacement, applyPlacement } = place;

const firsts = [
  "John",
  "Mary",
  "Peter",
  "Linda",
  "David",
  "Sarah",
  "James",
  "Anna",
  "Robert",
  "Laura",
  "Omar",
  "Priya",
];
const lasts = [
  "Smith",
  "Jones",
  "Brown",
  "Green",
  "Hart",
  "Reed",
  "Lee",
  "Hill",
  "Stone",
  "Ward",
  "Young",
  "King",
  "Okafor",
  "Novak",
];
const crew = [
  ["Key Grip", "GRIP"],
  ["Gaffer", "ELECTRIC"],
  ["Best Boy Electric", "ELECTRIC"],
  ["Dolly Grip", "GRIP"],
  ["Set Medic", "SET SAFETY"],
  ["Boom Operator", "PRODUCTION SOUND"],
  ["First Assistant Camera", "CAMERA"],
  ["Driver", "TRANSPORTATION"],
  ["Set Dresser", "SET DECORATION"],
  ["Makeup Artist", "MAKEUP"],
  ["Costumer", "COSTUME"],
  ["Electrician", "ELECTRIC"],
  ["Grip", "GRIP"],
  ["Production Assistant", "PRODUCTION"],
];
const name = (i) =>
  `${firsts[i % firsts.length]} ${lasts[Math.floor(i / firsts.length) % lasts.length]}${i >= firsts.length * lasts.length ? ` ${String.fromCharCode(65 + (i % 26))}${lasts[i % 7].toLowerCase()}` : ""}`;

// ---------------------------------------------------------------- merging

// 60 shooting days; a core crew of 120 on every day and 30 day players drawn from a pool of 400.
const reads = [];
for (let d = 0; d < 60; d++) {
  const credits = [];
  for (let i = 0; i < 150; i++) {
    const who = i < 120 ? i : 120 + ((d * 31 + i * 7) % 400);
    const [role, department] = crew[who % crew.length];
    credits.push({ row: i + 3, kind: "crew", role, name: name(who), department, departmentFrom: "title" });
  }
  const day = `2025-${String(1 + Math.floor(d / 28)).padStart(2, "0")}-${String(1 + (d % 28)).padStart(2, "0")}`;
  reads.push({
    id: `h${d}`,
    name: `Call Sheet ${d + 1}.pdf`,
    day,
    read: { credits, skipped: [], columns: [], questions: [], structure: [] },
  });
}
const m = time(() => mergeReads(reads), 7);
console.log(
  `mergeReads 60 reads x 150 people: median ${f(m.median)} ms, min ${f(m.min)} ms (${m.value.people.length} people, ${m.value.questions.length} questions)`,
);

// ---------------------------------------------------------------- placement

const departments = [...new Set(crew.map(([, d]) => d))];
const blocks = departments.map((heading, b) => {
  const rows = [];
  const titles = crew.filter(([, d]) => d === heading).map(([t]) => t);
  const per = Math.ceil(1500 / departments.length);
  for (let j = 0; j < per && b * per + j < 1500; j++) {
    const t = titles[j % titles.length];
    rows.push({ id: `r${b}_${j}`, role: j < titles.length ? t : "", name: name(5000 + b * per + j) });
  }
  return { id: `b${b}`, type: "pairs", heading, rows };
});
const roll = { version: 7, config: { width: 1920, height: 1080, fps: 24 }, styles: {}, layout: {}, blocks };
const people = [];
for (let i = 0; i < 1500; i++) {
  const [role, department] = crew[i % crew.length];
  const days = i % 10 === 0 ? 2 : 20;
  people.push({
    id: `crew|p${i}|`,
    kind: "crew",
    name: name(i),
    spellings: [],
    roles: [{ role, days, first: 0, last: days - 1 }],
    role,
    department,
    departmentFrom: "title",
    days,
    dayIndexes: [],
    firstDay: 0,
    lastDay: days - 1,
    dayPlayer: days === 2,
    shootDays: 60,
    seen: [{ file: "h0", row: i, role, name: name(i) }],
  });
}
const p = time(() => applyPlacement(roll, planPlacement(roll, { add: people, update: [] }, {}), false), 7);
const rows = p.value.blocks.reduce((n, b) => n + (b.rows?.length ?? 0), 0);
console.log(
  `planPlacement + applyPlacement 1,500 people into 1,500 rows: median ${f(p.median)} ms, min ${f(p.min)} ms (${rows} rows after)`,
);
