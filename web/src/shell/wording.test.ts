import { shortcut } from "./wording";

describe("shortcuts in Linux wording", () => {
  it.each([
    ["⌘Z", "Ctrl+Z"],
    ["⌘⇧Z", "Ctrl+Shift+Z"],
    ["Cmd-O", "Ctrl+O"],
    ["⌘,", "Ctrl+,"],
    ["⌘⌥I", "Ctrl+Alt+I"],
    ["⌃⌘F", "Ctrl+F"],
    ["⌘Backspace", "Ctrl+Backspace"],
  ])("%s → %s", (mac, linux) => {
    expect(shortcut(mac)).toBe(linux);
  });
});
