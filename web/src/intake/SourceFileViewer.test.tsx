// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sha256Hex } from "../reading/fileKind";
import type { DocumentLibraries } from "../reading/intakeReader";
import { click, mount, settleUntil } from "../ui/testRender";
import { SourceFileViewer, viewerTexts } from "./SourceFileViewer";

const enc = (s: string) => new TextEncoder().encode(s);
const sheetText = 'Position,Name\nGaffer,Rui Santos\nKey Grip,Ama Boateng\nBest Boy,"Santos, Rui"\n';

/** Workbook tabs from CSV text, as the spreadsheet library gives them. */
const libs = async (): Promise<DocumentLibraries> => ({
  pdfjs: null as never,
  workbooks: () => ({
    tabs: async (bytes: Uint8Array) => [
      {
        name: "Sheet1",
        rows: new TextDecoder()
          .decode(bytes)
          .trim()
          .split("\n")
          .map((l) => l.split(/,(?=(?:[^"]*"[^"]*")*[^"]*$)/).map((c) => c.replace(/"/g, ""))),
      },
    ],
    close: () => {},
  }),
});

async function waitFor(check: () => boolean) {
  expect(await settleUntil(check)).toBe(true);
}

describe("SourceFileViewer", () => {
  it("a file found by name with other contents is not shown: it asks for another, and shows the right one's rows", async () => {
    const right = enc(sheetText);
    const file = {
      hash: await sha256Hex(right),
      name: "Crew list.csv",
      day: "2026-03-02",
      readAt: "2026-03-02T10:00:00Z",
    };
    let chosen = 0;
    const m = mount(
      <SourceFileViewer
        file={file}
        person="Rui Santos"
        load={libs}
        workerUrl=""
        locate={async () => enc("Position,Name\nGaffer,Someone Else\n")}
        choose={async () => {
          chosen++;
          return right;
        }}
        onClose={() => {}}
      />,
    );
    const body = () => document.querySelector(".sfv-body")?.textContent ?? "";
    await waitFor(() => body().includes(viewerTexts.wrong("Crew list.csv")));
    expect(document.querySelector(".sfv-eyebrow")?.textContent).toBe("2026-03-02 · Rui Santos");
    click([...document.querySelectorAll(".sfv-body button")].find((b) => b.textContent === "Choose another")!);
    await waitFor(() => document.querySelectorAll(".sfv-table tr.hit").length === 2);
    expect(chosen).toBe(1);
    expect(document.querySelector(".sfv-nav span")?.textContent).toBe("1 of 2");
    expect(document.querySelector("tr.hit.current")?.textContent).toContain("Gaffer");
    click(document.querySelector("[aria-label='Next']"));
    expect(document.querySelector("tr.hit.current")?.textContent).toContain("Best Boy");
    click(document.querySelector("[aria-label='Next']"));
    expect(document.querySelector("tr.hit.current")?.textContent).toContain("Gaffer");
    m.unmount();
  });

  it("without a find it asks to choose the file; nothing found names the person", async () => {
    const bytes = enc(sheetText);
    const file = { hash: await sha256Hex(bytes), name: "Crew list.csv", readAt: "" };
    const m = mount(
      <SourceFileViewer
        file={file}
        person="Nobody There"
        load={libs}
        workerUrl=""
        choose={async () => bytes}
        onClose={() => {}}
      />,
    );
    expect(document.querySelector(".sfv-body")?.textContent).toContain(viewerTexts.notFound("Crew list.csv"));
    click([...document.querySelectorAll(".sfv-body button")].find((b) => b.textContent === "Choose Crew list.csv")!);
    await waitFor(() => !!document.querySelector(".sfv-none"));
    expect(document.querySelector(".sfv-none")?.textContent).toBe(viewerTexts.noRowHit("Nobody There"));
    m.unmount();
  });
});
