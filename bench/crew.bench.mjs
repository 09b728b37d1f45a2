// Crew intake: a 2,000-row, 30-column payroll export through the crew grid
// reader (its first read, with the reader's memory of cells empty, and later
// reads; the heap the reader then holds and what one read allocates), 100 PDF
// pages of 400 text items each rebuilt into a grid, and the missed-people pass
// over 5,000 cells against 2,000 credited names. The code is pure, so it runs in
// Node rather than the app window. Prints milliseconds beside a yardstick of
// fixed work measured in the same run.
// Run: node --expose-gc bench/crew.bench.mjs
import { loadavg } from "node:os";
import { allocatedMb, f, heapMb, loadModules, time, yardstick } from "./pure.mjs";

const { grid, pdf, missed } = await loadModules({
  grid: "src/reading/crew/grid.ts",
  pdf: "src/reading/pdf/grid.ts",
  missed: "src/reading/crew/missedPeople.ts",
});
const { readCrewGrid } = grid;
const { pdfPagesToGrid } = pdf;
const { findMissedPeople } = missed;

const firsts = ["John", "Mary", "Peter", "Linda", "David", "Sarah", "James", "Anna", "Robert", "Laura"];
const lasts = ["Smith", "Jones", "Brown", "Green", "Hart", "Reed", "Lee", "Hill", "Stone", "Ward", "Young", "King"];
const titles = [
  "Key Grip",
  "Gaffer",
  "Best Boy Electric",
  "Dolly Grip",
  "Set Medic",
  "Boom Operator",
  "1st AC",
  "Driver",
  "Set Dresser",
  "Makeup Artist",
];
const departments = [
  "GRIP",
  "ELECTRIC",
  "CAMERA",
  "SET SAFETY",
  "PRODUCTION SOUND",
  "TRANSPORTATION",
  "SET DECORATION",
  "MAKEUP",
];
const person = (i) =>
  `${firsts[i % firsts.length]} ${lasts[Math.floor(i / firsts.length) % lasts.length]}${i >= 120 ? ` ${String.fromCharCode(65 + (i % 26))}${lasts[i % 7].toLowerCase()}` : ""}`;

// ---------------------------------------------------------------- payroll export

const header = [
  "Employee ID",
  "Last Name",
  "First Name",
  "Department",
  "Job Title",
  "Union",
  "Rate",
  "Start Date",
  "End Date",
  "Email",
  "Phone",
  "Address",
];
while (header.length < 30) header.push(`Field ${header.length}`);
const payroll = [header];
for (let i = 0; i < 2000; i++) {
  const row = [
    String(1000 + i),
    lasts[i % lasts.length] + (i > 100 ? String.fromCharCode(97 + (i % 26)) : ""),
    firsts[i % firsts.length],
    departments[i % departments.length],
    titles[i % titles.length],
    "Local 80",
    "$45.00",
    "1/3/2025",
    "3/28/2025",
    `p${i}@example.com`,
    `555-${String(100 + (i % 900)).padStart(3, "0")}-${String(i).padStart(4, "0")}`,
    `${i} Main Street`,
  ];
  while (row.length < 30) row.push(i % 3 ? "x" : "");
  payroll.push(row);
}
// The machine's pace in the same run, before and after the reads: every cell of the same grid keyed.
const payrollCells = payroll.flat();
const paceBefore = yardstick(payrollCells);
const heapBefore = heapMb();
const first = time(() => readCrewGrid(payroll), 1);
const g = time(() => readCrewGrid(payroll), 5);
const held = heapMb() - heapBefore;
const garbage = await allocatedMb(() => readCrewGrid(payroll));
const paceAfter = yardstick(payrollCells);
console.log(
  `readCrewGrid 2,000 x 30 payroll export: median ${f(g.median)} ms, min ${f(g.min)} ms, first read ${f(first.median)} ms ` +
    `(${g.value.credits.length} credits); goal < 300 ms; yardstick: every cell keyed ${f(paceBefore)} ms before ` +
    `and ${f(paceAfter)} ms after; heap held ${f(held)} MB, ${f(garbage)} MB allocated a read; load ${loadavg()[0].toFixed(1)}`,
);

// ---------------------------------------------------------------- PDF pages

const pages = [];
for (let p = 0; p < 100; p++) {
  const items = [];
  for (let line = 0; line < 100; line++) {
    const y = 40 + line * 7;
    const i = p * 100 + line;
    const t = titles[i % titles.length];
    const n = person(i);
    items.push({ str: t, x: 30, y, w: t.length * 3, h: 6 });
    items.push({ str: n, x: 150, y, w: n.length * 3, h: 6 });
    items.push({ str: "555-123-4567", x: 260, y, w: 36, h: 6 });
    items.push({ str: "7:00a", x: 330, y, w: 15, h: 6 });
  }
  pages.push({ width: 612, height: 792, items });
}
const pg = time(() => pdfPagesToGrid(pages), 5);
console.log(
  `pdfPagesToGrid 100 pages x 400 items: median ${f(pg.median)} ms, min ${f(pg.min)} ms (${pg.value.length} rows)`,
);

// ---------------------------------------------------------------- missed people

// Realistic names: 40 first names by 60 surnames make 2,400 people; the read credits
// 2,000 of them and the sheet's cells also hold the other 400, with and without titles.
const given = [
  "James",
  "Mary",
  "Robert",
  "Patricia",
  "Michael",
  "Jennifer",
  "William",
  "Linda",
  "David",
  "Elizabeth",
  "Richard",
  "Barbara",
  "Joseph",
  "Susan",
  "Thomas",
  "Jessica",
  "Charles",
  "Sarah",
  "Christopher",
  "Karen",
  "Daniel",
  "Nancy",
  "Matthew",
  "Lisa",
  "Anthony",
  "Betty",
  "Mark",
  "Margaret",
  "Donald",
  "Sandra",
  "Steven",
  "Ashley",
  "Paul",
  "Kimberly",
  "Andrew",
  "Emily",
  "Joshua",
  "Donna",
  "Kenneth",
  "Michelle",
];
const family = [
  "Smith",
  "Johnson",
  "Williams",
  "Brown",
  "Jones",
  "Garcia",
  "Miller",
  "Davis",
  "Rodriguez",
  "Martinez",
  "Hernandez",
  "Lopez",
  "Gonzalez",
  "Wilson",
  "Anderson",
  "Taylor",
  "Moore",
  "Jackson",
  "Martin",
  "Lee",
  "Perez",
  "Thompson",
  "White",
  "Harris",
  "Sanchez",
  "Clark",
  "Ramirez",
  "Lewis",
  "Robinson",
  "Walker",
  "Young",
  "Allen",
  "King",
  "Wright",
  "Scott",
  "Torres",
  "Nguyen",
  "Hill",
  "Flores",
  "Green",
  "Adams",
  "Nelson",
  "Baker",
  "Hall",
  "Rivera",
  "Campbell",
  "Mitchell",
  "Carter",
  "Roberts",
  "Gomez",
  "Phillips",
  "Evans",
  "Turner",
  "Diaz",
  "Parker",
  "Cruz",
  "Edwards",
  "Collins",
  "Reyes",
  "Stewart",
];
const named = (i) => `${given[i % given.length]} ${family[Math.floor(i / given.length) % family.length]}`;
const credits = [];
for (let i = 0; i < 2000; i++)
  credits.push({
    row: i,
    kind: "crew",
    role: titles[i % titles.length],
    name: named(i),
    department: "",
    departmentFrom: "none",
  });
const read = { credits, skipped: [], columns: [], questions: [], structure: [] };
const cells = [];
for (let r = 0; r < 1000; r++) {
  const i = r * 5;
  const missed = 2000 + (r % 400);
  cells.push([
    titles[i % titles.length],
    named(i % 2000),
    r % 2 ? `${titles[(i + 1) % titles.length]} ${named(missed)}` : named(missed),
    `555-01${String(r % 100).padStart(2, "0")}`,
    named((i + 7) % 2000),
  ]);
}
const mp = time(() => findMissedPeople(cells, read), 5);
console.log(
  `findMissedPeople 5,000 cells against 2,000 names: median ${f(mp.median)} ms, min ${f(mp.min)} ms (${mp.value.length} found)`,
);
