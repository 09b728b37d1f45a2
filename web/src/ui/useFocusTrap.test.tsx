// @vitest-environment jsdom
import { act, useState } from "react";
import { DatePicker } from "./DatePicker";
import { SheetFrame } from "./SheetFrame";
import { byText, click, mount, press } from "./testRender";

function Host({ locked = false, onClose = () => {} }: { locked?: boolean; onClose?: () => void }) {
  const [open, setOpen] = useState(false);
  const [date, setDate] = useState("");
  return (
    <>
      <button onClick={() => setOpen(true)}>Open settings</button>
      {open && (
        <SheetFrame
          title="Production settings"
          name="Harbour"
          locked={locked}
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        >
          <input aria-label="Name" />
          <button hidden>Hidden</button>
          <button disabled>Disabled</button>
          <button tabIndex={-1}>Out of order</button>
          <DatePicker label="Due" value={date} onChange={setDate} />
          <button>Last</button>
        </SheetFrame>
      )}
    </>
  );
}

const active = () => document.activeElement as HTMLElement;
const label = (el: HTMLElement) => el.getAttribute("aria-label") ?? el.textContent;

describe("the focus in a sheet", () => {
  afterEach(() => (document.body.innerHTML = ""));

  it("moves in on opening, cycles with Tab and Shift+Tab over what can be reached, and comes back on Escape", () => {
    const m = mount(<Host />);
    const opener = byText("Open settings")!;
    opener.focus();
    click(opener);
    expect(label(active())).toBe("Close");
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      press("Tab");
      seen.push(label(active())!);
    }
    expect(seen).toEqual(["Name", "Due", "Last", "Close"]);
    press("Tab", { shiftKey: true });
    expect(label(active())).toBe("Last");
    press("Escape");
    expect(document.querySelector(".lib-overlay")).toBeNull();
    expect(active()).toBe(opener);
    m.unmount();
  });

  it("from outside the sheet Shift+Tab goes to the last element", () => {
    const m = mount(<Host />);
    click(byText("Open settings")!);
    act(() => document.body.focus());
    press("Tab", { shiftKey: true }, document.body);
    expect(label(active())).toBe("Last");
    m.unmount();
  });

  it("a locked sheet stays on Escape and its close button is disabled", () => {
    const onClose = vi.fn();
    const m = mount(<Host locked onClose={onClose} />);
    click(byText("Open settings")!);
    press("Escape");
    expect(onClose).not.toHaveBeenCalled();
    expect((document.querySelector(".sheet-close") as HTMLButtonElement).disabled).toBe(true);
    m.unmount();
  });

  it("with a date pop-over open, Escape closes only the pop-over", () => {
    const onClose = vi.fn();
    const m = mount(<Host onClose={onClose} />);
    click(byText("Open settings")!);
    const field = document.querySelector(".date-pick") as HTMLElement;
    click(field);
    expect(document.querySelector(".date-pick-pop")).not.toBeNull();
    press("Escape");
    expect(document.querySelector(".date-pick-pop")).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(active()).toBe(field);
    press("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    m.unmount();
  });
});
