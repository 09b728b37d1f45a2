// Why an autosave failed, told in plain words: what happened and what brings
// the saves back. Saves keep retrying; the notice goes once one succeeds.

// The host's text ends with the system's cause ("write project: No space left on device").
const causes: { test: RegExp; say: (name: string) => string }[] = [
  {
    test: /No space left on device|Disk quota exceeded/i,
    say: (name) => `The disk is full. Orvane could not save “${name}”; free some space and it saves again.`,
  },
  {
    test: /Read-only file system|Permission denied|Operation not permitted/i,
    say: (name) =>
      `Orvane cannot write to its data folder, so “${name}” is not saved; make the folder writable and it saves again.`,
  },
  {
    test: /No such file or directory|No HOME/i,
    say: (name) => `Orvane’s data folder is gone, so “${name}” is not saved; it saves again once the folder is back.`,
  },
];

/** The notice for a failed save of the production named `name`. */
export function saveFailureNotice(cause: string, name: string): string {
  const shown = name.trim() || "Untitled";
  const known = causes.find((c) => c.test.test(cause));
  return known ? known.say(shown) : `Orvane could not save “${shown}” (${cause}); it tries again every few seconds.`;
}
