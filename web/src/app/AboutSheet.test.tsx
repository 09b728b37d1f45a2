// @vitest-environment jsdom
// The About sheet's legal links: each document opens over the sheet, with its
// sections, and closing it returns to the sheet.
import { byText, click, mount } from "../ui/testRender";
import { AboutSheet } from "./AboutSheet";

describe("the About sheet's legal links", () => {
  it.each([
    ["Terms of Service", ".legal-terms", 20],
    ["Privacy Policy", ".legal-privacy", 13],
  ])("%s opens over the sheet and closes back to it", (label, article, sections) => {
    const m = mount(<AboutSheet onClose={() => {}} />);
    click(byText(label) ?? null);
    expect(document.querySelector(".legal-sheet .sheet-title")?.textContent).toBe(label);
    expect(document.querySelectorAll(`${article} .legal-section`)).toHaveLength(sections);
    expect(byText("Open on the web")).toBeDefined();
    click(document.querySelector(".legal-sheet .sheet-close"));
    expect(document.querySelector(".legal-sheet")).toBeNull();
    expect(document.querySelector(".about-sheet")).not.toBeNull();
    m.unmount();
  });
});
