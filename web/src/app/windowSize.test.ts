import { describe, expect, it } from "vitest";
import { editorWindowSize, homeWindowSize, screenSizeMemory } from "./windowSize";

function memoryStore() {
  const m = new Map<string, string>();
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) };
}

describe("the window's size per screen", () => {
  it("keeps each screen's default until the user sizes the window there, then the user's size", () => {
    const store = memoryStore();
    const sizes = screenSizeMemory(store);
    expect(sizes.sizeFor(homeWindowSize)).toEqual(homeWindowSize);
    sizes.resized({ width: 1200, height: 730 }); // the size just set: not the user's
    expect(sizes.sizeFor(editorWindowSize)).toEqual(editorWindowSize);
    sizes.resized({ width: 1201, height: 731 }); // a late report of the home size while switching
    sizes.resized({ width: 1600, height: 1000 }); // the user's drag on the editor
    expect(sizes.sizeFor(homeWindowSize)).toEqual(homeWindowSize);
    expect(sizes.sizeFor(editorWindowSize)).toEqual({ width: 1600, height: 1000 });
    // Kept across runs, and an unreadable stored size is no size.
    expect(screenSizeMemory(store).sizeFor(editorWindowSize)).toEqual({ width: 1600, height: 1000 });
    store.setItem("bw_winHome", "{oops");
    expect(screenSizeMemory(store).sizeFor(homeWindowSize)).toEqual(homeWindowSize);
  });
});
