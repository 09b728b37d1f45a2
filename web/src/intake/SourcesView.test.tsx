// @vitest-environment jsdom
// A credit's sources with its clips: a picture clip shows once its address is
// signed (none before), a spreadsheet clip shows the row's lines, and the
// person's own confirmation leads the panel.
import { creditSources } from "../reading/sources/records";
import type { SourcesRecord } from "../model/sources";
import { mount } from "../ui/testRender";
import { SourcesView } from "./SourcesView";

const sources: SourcesRecord = {
  files: [
    { hash: "pdf1", name: "callsheet.pdf", readAt: "2026-03-01T10:00:00Z" },
    { hash: "xls1", name: "crew.xlsx", readAt: "2026-03-02T10:00:00Z" },
  ],
  people: [
    {
      kind: "crew",
      key: "ada moss",
      department: "CAMERA",
      name: "Ada Moss",
      titles: [{ role: "Gaffer", files: [0, 1] }],
    },
  ],
  events: [],
  notes: [],
  clips: [
    { kind: "crew", key: "ada moss", file: "pdf1", id: "c1", name: "Ada Moss", path: "h1/c1.webp", w: 300, h: 40 },
    { kind: "crew", key: "ada moss", file: "xls1", id: "c2", name: "Ada Moss", cells: ["CAMERA", "Gaffer Ada Moss"] },
  ],
};

function view(props: Partial<Parameters<typeof SourcesView>[0]>) {
  const credit = { name: "Ada Moss", role: "Gaffer" };
  return (
    <SourcesView
      view={creditSources(sources, { ...credit, cast: false, rowId: "r1", card: false })}
      credit={credit}
      canNote={false}
      onAddNote={() => {}}
      onRemoveNote={() => {}}
      onOpenFile={() => {}}
      onClose={() => {}}
      {...props}
    />
  );
}

it("shows each file's clip: the signed picture, or the row's lines", () => {
  const m = mount(view({}));
  expect(document.querySelector("img.src-clip")).toBeNull();
  const cells = document.querySelector(".src-cells")!;
  expect(cells.getAttribute("aria-label")).toBe("Gaffer Ada Moss, as the file writes it");
  expect([...cells.children].map((c) => c.textContent)).toEqual(["CAMERA", "Gaffer Ada Moss"]);
  m.rerender(view({ clipUrls: { "h1/c1.webp": "https://storage.test/c1" } }));
  expect(document.querySelector<HTMLImageElement>("img.src-clip")?.src).toBe("https://storage.test/c1");
  expect(document.body.textContent).not.toContain("Verified by");
  m.rerender(view({ verification: { line: "Verified by Ada Moss, Mar 4", comment: "Spelt right" } }));
  expect(document.querySelector(".src-verified")?.textContent).toBe(
    "Verified by Ada Moss, Mar 4Their comment: Spelt right",
  );
  m.unmount();
});
