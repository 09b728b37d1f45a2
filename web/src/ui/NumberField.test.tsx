// @vitest-environment jsdom
import { act, useState } from "react";
import { NumberField } from "./NumberField";
import { mount, press } from "./testRender";

function type(input: HTMLInputElement, text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, text);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function Field({ commit, onClear }: { commit: "live" | "blur"; onClear?: () => void }) {
  const [v, setV] = useState(20);
  return (
    <>
      <NumberField value={v} onChange={setV} min={16} max={200} commit={commit} onClear={onClear} label="Size" />
      <output>{v}</output>
    </>
  );
}

const input = () => document.querySelector("input") as HTMLInputElement;
const value = () => document.querySelector("output")!.textContent;

describe("a number field in the page", () => {
  afterEach(() => (document.body.innerHTML = ""));

  it("shows the typed text, commits the clamped number on Enter, and shows the value again after a clear", () => {
    const onClear = vi.fn();
    const m = mount(<Field commit="blur" onClear={onClear} />);
    act(() => input().focus());
    type(input(), "9");
    expect([input().value, value()]).toEqual(["9", "20"]);
    press("Enter", {}, input());
    expect([input().value, value()]).toEqual(["16", "16"]);
    type(input(), "");
    act(() => input().blur());
    expect(onClear).toHaveBeenCalledTimes(1);
    expect(input().value).toBe("16");
    m.unmount();
  });

  it("live: changes only once the text is a number inside the bounds; Escape drops the text; arrows step", () => {
    const m = mount(<Field commit="live" />);
    type(input(), "1");
    expect(value()).toBe("20");
    type(input(), "12");
    expect(value()).toBe("20");
    type(input(), "120");
    expect(value()).toBe("120");
    type(input(), "12x");
    press("Escape", {}, input());
    expect(input().value).toBe("120");
    press("ArrowUp", {}, input());
    expect(value()).toBe("121");
    m.unmount();
  });
});
