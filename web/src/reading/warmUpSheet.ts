// A small made-up crew list that a spare worker reads once before any real file,
// so that the code a real list runs is already compiled when one arrives. Its
// names, numbers and addresses are invented.
import type { Tab } from "./intakeTypes";

const departments: readonly (readonly [string, readonly string[]])[] = [
  [
    "CAMERA",
    ["Director of Photography", "Camera Operator", "First Assistant Camera", "Second Assistant Camera", "DIT"],
  ],
  ["GRIP", ["Best Boy Grip", "Rigging Grip", "Crane Operator", "Grip"]],
  ["ELECTRIC", ["Chief Lighting Technician", "Rigging Electric", "Electrician", "Generator Operator"]],
  ["SOUND", ["Production Sound Mixer", "Sound Utility", "Playback Operator"]],
  ["ART", ["Production Designer", "Art Director", "Set Decorator", "Prop Master"]],
  ["COSTUME", ["Costume Designer", "Costume Supervisor", "Set Costumer"]],
  ["MAKE-UP & HAIR", ["Make-up Department Head", "Key Hair Stylist", "Make-up Artist"]],
  ["LOCATIONS", ["Location Manager", "Key Assistant Location Manager", "Location Scout"]],
];
const given = ["Avery", "Jordan", "Morgan", "Riley", "Casey", "Quinn", "Rowan", "Emery", "Harper", "Sawyer", "Marlow"];
const family = ["Ashdown", "Brightwell", "Calloway", "Dunmore", "Everly", "Fairholm", "Greyson", "Hollis", "Ingram"];

/** About 130 rows: a header, department headings, and a title, name, phone and address on each crew row. */
export function warmUpTabs(): Tab[] {
  const rows = [["Dept.", "Role", "Crew Member", "Mobile", "E-mail"]];
  let n = 0;
  for (const [department, titles] of departments) {
    rows.push([department]);
    for (let i = 0; i < 15; i++, n++) {
      const first = given[n % given.length];
      const last = family[(n * 7) % family.length];
      const phone = `555-01${String(n % 100).padStart(2, "0")}`;
      rows.push([department, titles[i % titles.length], `${first} ${last}`, phone, `${first}.${last}@example.com`]);
    }
  }
  return [{ name: "Crew", rows }];
}
