// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { clearErrorTextsForTest, recentErrorTexts, recordErrorText, watchErrorTexts } from "./errorTexts";

const texts = () => recentErrorTexts().map((e) => e.text);
const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  clearErrorTextsForTest();
  document.body.innerHTML = "";
});

describe("recordErrorText", () => {
  it("collapses white space, cuts at 300, skips empties and repeats of the last, keeps five", () => {
    const long = "x".repeat(300);
    recordErrorText("  two\t\nlines\u00a0here\u2003 ", 1);
    recordErrorText("x".repeat(350), 2);
    recordErrorText(" \n\t ", 3);
    recordErrorText(long, 4); // the same as the last: dropped
    recordErrorText("b", 5);
    recordErrorText(long, 6); // the same after a different one: kept
    expect(texts()).toEqual(["two lines here", long, "b", long]);
    expect(recentErrorTexts().map((e) => e.at)).toEqual([1, 2, 5, 6]);
    recordErrorText("c", 7);
    recordErrorText("d", 8);
    expect(texts()).toEqual([long, "b", long, "c", "d"]);
  });
});

describe("watchErrorTexts", () => {
  const cases: Array<{ name: string; act: (root: HTMLElement) => void | Promise<void>; recorded: string[] }> = [
    {
      name: "an added error element",
      act: (root) => root.insertAdjacentHTML("beforeend", '<p class="err">Could not save</p>'),
      recorded: ["Could not save"],
    },
    {
      name: "a container holding two, in document order",
      act: (root) =>
        root.insertAdjacentHTML(
          "beforeend",
          '<div><span role="alert">First</span><i><b class="sea-err">Second</b></i></div>',
        ),
      recorded: ["First", "Second"],
    },
    {
      name: "a node added inside an error element records the whole element",
      act: async (root) => {
        root.innerHTML = '<p class="err">Read <b>failed</b></p>';
        await settle();
        root.querySelector("b")!.append(" badly");
        await settle();
        root.querySelector("b")!.append(document.createComment("unchanged text"));
      },
      recorded: ["Read failed", "Read failed badly"],
    },
    {
      name: "white space only records nothing",
      act: (root) => root.insertAdjacentHTML("beforeend", '<p class="err">  \n </p>'),
      recorded: [],
    },
    {
      name: "a class change alone is not seen; a later text change is",
      act: async (root) => {
        root.innerHTML = "<p>Plain</p>";
        await settle();
        const p = root.querySelector("p")!;
        p.className = "err";
        await settle();
        expect(texts()).toEqual([]);
        p.firstChild!.nodeValue = "Now an error";
      },
      recorded: ["Now an error"],
    },
    {
      name: "ordinary text is ignored",
      act: (root) => root.insertAdjacentHTML("beforeend", "<p>All fine</p>"),
      recorded: [],
    },
  ];
  it.each(cases)("$name", async ({ act, recorded }) => {
    const stop = watchErrorTexts(document.body);
    const root = document.createElement("div");
    document.body.append(root);
    await settle();
    await act(root);
    await settle();
    stop();
    expect(texts()).toEqual(recorded);
  });

  it("stops when asked", async () => {
    watchErrorTexts(document.body)();
    document.body.insertAdjacentHTML("beforeend", '<p class="err">Late</p>');
    await settle();
    expect(texts()).toEqual([]);
  });
});
