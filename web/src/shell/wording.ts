// The one table of words that differ on Linux from the product's original
// wording, so that every screen says the same: the system's name, the file
// manager, file search and the command key.

export const wording = {
  system: "Linux",
  thisComputer: "this computer",
  anotherComputer: "another computer",
  everyComputer: "every computer",
  fileManager: "Files",
  showInFileManager: "Show in Files",
  fileSearch: "file search",
  applicationsFolder: "the applications folder",
  commandKey: "Ctrl",
} as const;

// A shortcut as the user presses it here: "⌘Z" → "Ctrl+Z", "⌘⇧Z" → "Ctrl+Shift+Z".
export function shortcut(keys: string): string {
  const names: Record<string, string> = { "⌘": wording.commandKey, "⇧": "Shift", "⌥": "Alt", "⌃": "Ctrl" };
  const parts: string[] = [];
  let rest = keys.replace(/\b(Cmd|Command)[-+]?/g, "⌘");
  while (rest.length && names[rest[0]]) {
    const name = names[rest[0]];
    if (!parts.includes(name)) parts.push(name);
    rest = rest.slice(1).replace(/^[-+]/, "");
  }
  return [...parts, rest.length === 1 ? rest.toUpperCase() : rest].join("+");
}
