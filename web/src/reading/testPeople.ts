// Merged people for tests of placement and the source records.
import type { MergedPerson } from "./mergeReads";

let seq = 0;
export function person(name: string, role: string, department: string, more: Partial<MergedPerson> = {}): MergedPerson {
  const kind = more.kind ?? (department === "CAST" ? "cast" : "crew");
  const days = more.days ?? 10;
  return {
    id: `${kind}|${name.toLowerCase()}|`,
    kind,
    name,
    spellings: [{ name, days }],
    roles: [{ role, days, first: 0, last: days - 1 }],
    role,
    department: kind === "cast" ? "" : department,
    departmentFrom: "title",
    days,
    dayIndexes: Array.from({ length: days }, (_, i) => i),
    firstDay: 0,
    lastDay: days - 1,
    dayPlayer: false,
    seen: [{ file: "f1", row: seq++, role, name }],
    ...more,
  };
}
