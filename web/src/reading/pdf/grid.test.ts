import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import { readCrewGrid } from "../crew/grid";
import { pdfDocumentPages, type PdfDocumentLike } from "./pages";
import {
  findPanels,
  isScriptPage,
  pageToGrid,
  pdfPagesToGrid,
  pdfTextLines,
  type PageText,
  type TextItem,
} from "./grid";

// Items 10 high, 5 wide per character; y is the top edge.
const item = (str: string, x: number, y: number): TextItem => ({ str, x, y, w: str.length * 5, h: 10 });
const page = (items: TextItem[]): PageText => ({ width: 612, height: 792, items });
/** One line per entry: [x, text] pairs at the line's y. */
const lines = (rows: [number, ...[number, string][]][]): TextItem[] =>
  rows.flatMap(([y, ...cells]) => cells.map(([x, s]) => item(s, x, y)));

const crewPage = () =>
  page(
    lines([
      [50, [40, "Position"], [200, "Name"]],
      [70, [40, "Key Grip"], [200, "John Smith"]],
      [90, [40, "Gaffer"], [200, "Mary Jones"]],
    ]),
  );

function scriptPage(): PageText {
  const out: [number, ...[number, string][]][] = [];
  let y = 40;
  for (let k = 0; k < 6; k++) {
    out.push([y, [250, k % 2 ? "MARY (CONT'D)" : "JOHN"]]);
    out.push([(y += 14), [150, "she walks to the door and looks out at the rain"]]);
    out.push([(y += 14), [150, "and then we hear the car pull away slowly"]]);
    y += 20;
  }
  return page(lines(out));
}

describe("screenplay pages", () => {
  it.each([
    ["a screenplay page", scriptPage(), true],
    ["a crew list", crewPage(), false],
    [
      "a short page of cues",
      page(
        lines([
          [40, [250, "JOHN"]],
          [60, [250, "MARY"]],
        ]),
      ),
      false,
    ],
  ])("%s", (_, p, yes) => {
    expect(isScriptPage(p)).toBe(yes);
  });

  it("drops screenplay pages and keeps the other pages' numbers", () => {
    const text = pdfTextLines([crewPage(), scriptPage(), crewPage()]);
    expect(text.rows[0]).toEqual(["Position", "Name"]);
    expect(text.page).toEqual([1, 1, 1, 3, 3, 3]);
  });

  it("puts one row of one empty cell between pages", () => {
    expect(pdfPagesToGrid([crewPage(), scriptPage(), crewPage()])).toEqual([
      ["Position", "Name"],
      ["Key Grip", "John Smith"],
      ["Gaffer", "Mary Jones"],
      [""],
      ["Position", "Name"],
      ["Key Grip", "John Smith"],
      ["Gaffer", "Mary Jones"],
    ]);
  });
});

describe("pageToGrid", () => {
  it("reads three identical panels one after another", () => {
    const head: [number, string][] = [];
    for (const x of [20, 220, 420]) head.push([x, "POSITION"], [x + 70, "NAME"], [x + 140, "CALL"]);
    const items = lines([
      [20, [20, "CALL SHEET"]],
      [50, ...head],
      [
        70,
        [20, "Grip"],
        [90, "Al Green"],
        [160, "7:00"],
        [220, "Gaffer"],
        [290, "Mo Lee"],
        [360, "7:00"],
        [420, "Medic"],
        [490, "Jo Hart"],
        [560, "6:00"],
      ],
      [90, [20, "Key Grip"], [90, "Tom Reed"], [160, "7:00"], [220, "Electrician"], [290, "Sam Hill"], [360, "7:30"]],
      [130, [20, "Please be on time across the whole lot today"]],
    ]);
    const panels = findPanels(items, 10);
    expect(panels?.panels.length).toBe(3);
    expect(pageToGrid(page([]))).toEqual([]);
    const rows = pdfPagesToGrid([page(items)]).map((r) => r.join("|"));
    expect(rows).toEqual([
      "CALL SHEET",
      "POSITION|NAME|CALL",
      "Grip|Al Green|7:00",
      "Key Grip|Tom Reed|7:00",
      "POSITION|NAME|CALL",
      "Gaffer|Mo Lee|7:00",
      "Electrician|Sam Hill|7:30",
      "POSITION|NAME|CALL",
      "Medic|Jo Hart|6:00",
      "Please be on time across the whole lot today",
    ]);
  });

  it("lines right-aligned times up in one column", () => {
    // Right edges at 300; left edges differ with the text's width.
    const right = (s: string, y: number) => item(s, 300 - s.length * 5, y);
    const rows = pageToGrid(
      page([
        item("Key Grip", 40, 50),
        item("John Smith", 120, 50),
        right("7:00a", 50),
        item("Gaffer", 40, 70),
        item("Mary Jones", 120, 70),
        right("10:30 pm", 70),
        item("Medic", 40, 90),
        item("Jo Hart", 120, 90),
        right("6a", 90),
      ]),
    );
    expect(rows).toEqual([
      ["Key Grip", "John Smith", "7:00a"],
      ["Gaffer", "Mary Jones", "10:30 pm"],
      ["Medic", "Jo Hart", "6a"],
    ]);
  });

  it("joins a title that wrapped onto a second line under itself", () => {
    const rows = pageToGrid(
      page(
        lines([
          [50, [40, "Key Grip"], [200, "John Smith"], [320, "7:00"]],
          [80, [40, "Second Assistant"], [200, "Mary Jones"], [320, "7:00"]],
          [91, [40, "Camera"]],
          [120, [40, "Gaffer"], [200, "Al Green"], [320, "6:00"]],
        ]),
      ),
    );
    expect(rows).toEqual([
      ["Key Grip", "John Smith", "7:00"],
      ["Second Assistant Camera", "Mary Jones", "7:00"],
      ["Gaffer", "Al Green", "6:00"],
    ]);
  });

  it("joins a name wrapped around a one-line middle row", () => {
    const rows = pageToGrid(
      page(
        lines([
          [40, [40, "Key Grip"], [200, "John Smith"], [320, "7:00"]],
          [80, [200, "Maria de la"]],
          [86, [40, "Set Dresser"], [320, "7:00"]],
          [92, [200, "Cruz Ortega"]],
          [130, [40, "Gaffer"], [200, "Al Green"], [320, "6:00"]],
        ]),
      ),
    );
    expect(rows).toEqual([
      ["Key Grip", "John Smith", "7:00"],
      ["Set Dresser", "Maria de la Cruz Ortega", "7:00"],
      ["Gaffer", "Al Green", "6:00"],
    ]);
  });

  it.each<[string, [number, ...[number, string][]][], string[]]>([
    [
      "a heading in capitals above a title that would read longer with it",
      [
        [50, [40, "CAMERA"]],
        [62, [40, "Operator"], [200, "Jane Doe"]],
        [74, [40, "Key Grip"], [200, "Tom Reed"]],
      ],
      ["CAMERA", "Operator|Jane Doe", "Key Grip|Tom Reed"],
    ],
    [
      "a title without a name above a title the two would not make longer",
      [
        [50, [40, "Camera Operator"]],
        [62, [40, "Key Grip"], [200, "Tom Reed"]],
        [74, [40, "Gaffer"], [200, "Al Green"]],
      ],
      ["Camera Operator", "Key Grip|Tom Reed", "Gaffer|Al Green"],
    ],
  ])("keeps lone lines apart: %s", (_, rows, want) => {
    expect(pageToGrid(page(lines(rows))).map((r) => r.join("|"))).toEqual(want);
  });
});

// Crew lists printed by LibreOffice from a workbook whose narrow Position column wraps its titles; the
// spreadsheet program sets the rest of a wrapped cell's row at the top, middle or bottom of the cell.
// The first read loads PDF.js, which takes a while on a busy machine.
describe("titles wrapped in their cells, printed from a workbook", { timeout: 30_000 }, () => {
  const fixture = (name: string) => new URL(`../../../../tests/fixtures/crew-corpus/${name}`, import.meta.url);
  async function credits(name: string) {
    const task = getDocument({
      data: new Uint8Array(readFileSync(fixture(name))),
      isEvalSupported: false,
      disableFontFace: true,
      verbosity: 0,
    });
    try {
      const pages = await pdfDocumentPages((await task.promise) as unknown as PdfDocumentLike);
      return readCrewGrid(pdfPagesToGrid(pages)).credits.map((c) => [c.role, c.name, c.department]);
    } finally {
      await task.destroy();
    }
  }

  it.each(["top", "middle", "bottom"])("reads every title whole when the row is %s-aligned", async (align) => {
    // Bottom-aligned, the first half of "Second Assistant Director" stands alone above the name: read
    // downward only, that crew member came out as "Director".
    expect(await credits(`wrap-${align}.pdf`)).toEqual([
      ["Producer", "Helen Marsh", "FILMMAKERS"],
      ["Second Assistant Director", "Tomas Reyes", "PRODUCTION"],
      ["Director of Photography", "Ines Caldwell", "CAMERA"],
      ["Gaffer", "Ray Okafor", "ELECTRIC"],
      ["First Assistant Camera", "Dana Whitfield", "CAMERA"],
      ["Key Grip", "Omar Lindqvist", "GRIP"],
      ["Script Supervisor", "Priya Anand", "CONTINUITY"],
    ]);
  });
});
