// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { ChunkedList, revealItem } from "./windowed";
import { fakeIntersections, mount, settleUntil, type Mounted } from "./testRender";

let view: ReturnType<typeof fakeIntersections>;
const see = (chunk: Element, near: boolean) => view.see(chunk, near);

const items = Array.from({ length: 100 }, (_, i) => ({ id: `i${i}` }));
const keyOf = (x: { id: string }) => x.id;
const renderItem = (x: { id: string }) => <input key={x.id} className="item" data-id={x.id} defaultValue={x.id} />;

let mounted: Mounted | null = null;
const chunks = () => [...mounted!.container.querySelectorAll(".chunk")];
const drawn = () => [...mounted!.container.querySelectorAll<HTMLInputElement>(".item")].map((e) => e.dataset.id);
const list = (hold = false) => (
  <ChunkedList items={items} keyOf={keyOf} size={10} estimate={30} renderItem={renderItem} hold={hold} />
);

beforeEach(() => {
  view = fakeIntersections();
  mounted = mount(list());
  // The view holds the first three chunks.
  chunks().forEach((c, i) => see(c, i < 3));
});
afterEach(() => {
  mounted?.unmount();
  mounted = null;
  revealItem("");
  view.restore();
});

describe("a chunked list", () => {
  test("mounts only the chunks near the view; the others keep their estimated height", () => {
    expect(drawn()).toEqual(items.slice(0, 30).map((x) => x.id));
    expect(chunks()).toHaveLength(10);
    expect((chunks()[5] as HTMLElement).style.height).toBe("300px");
    see(chunks()[7], true);
    expect(drawn()).toContain("i75");
    see(chunks()[0], false);
    expect(drawn()).not.toContain("i0");
  });

  test("keeps a focused field mounted out of view until the focus leaves it", async () => {
    const field = mounted!.container.querySelector<HTMLInputElement>('[data-id="i4"]')!;
    act(() => field.focus());
    see(chunks()[0], false);
    expect(document.activeElement).toBe(field);
    expect(drawn()).toContain("i4");
    const other = mounted!.container.querySelector<HTMLInputElement>('[data-id="i14"]')!;
    act(() => other.focus());
    expect(await settleUntil(() => !drawn().includes("i4"))).toBe(true);
  });

  test("mounts the chunk of an item asked for, until another is asked for", () => {
    act(() => revealItem("i95"));
    expect(drawn()).toContain("i95");
    act(() => revealItem("i5"));
    expect(drawn()).not.toContain("i95");
  });

  test("lets no drawn chunk go while held, and only those", () => {
    mounted!.rerender(list(true));
    see(chunks()[1], false);
    expect(drawn()).toContain("i15");
    expect(drawn()).not.toContain("i45");
    mounted!.rerender(list(false));
    see(chunks()[1], false);
    expect(drawn()).not.toContain("i15");
  });
});
