// The words of the deletion and leaving sheets, and the typed confirmation
// that arms a delete button.
import { wording } from "../../shell/wording";

export const confirmLabel = "Type delete to confirm";

/** "delete" arms the button, in any case and with spaces around it. */
export const confirmsDelete = (typed: string) => typed.trim().toLowerCase() === "delete";

const kept = " Renders you exported are kept.";

export const productionWaitText =
  `It waits 14 days in Deleted, where you can keep it, then goes online and from ${wording.everyComputer}.` + kept;

export function seasonWaitText(episodes: number): string {
  if (episodes === 0) return "It waits 14 days in Deleted, where you can keep it, then goes." + kept;
  return (
    `The season and its ${episodes} ${episodes === 1 ? "episode" : "episodes"} wait 14 days in Deleted, ` +
    `where you can keep them, then go online and from ${wording.everyComputer}.` +
    kept
  );
}

export function collaboratorsLine(n: number): string {
  return `${n} ${n === 1 ? "collaborator loses" : "collaborators lose"} their access and their notes.`;
}

export const signedOffLine = "A version somebody signed off is destroyed with it.";
export const seasonMembersLine = "Everyone on its episodes loses their access and their notes.";
export const seasonSignedOffLine = "Versions somebody signed off are destroyed with it.";

export const leaveText =
  "This production belongs to someone else, so it stays online. You lose your access to it, and the copy on " +
  `${wording.thisComputer} is deleted. Your notes and sign-offs stay on the production, and the owner can ` +
  "invite you back.";

export const renameNote = "Renames the show everywhere: every season, and every episode of each.";

/** "Harbour Lights, Season 2": the season as the sheets and hover texts name it. */
export const seasonLabel = (seriesName: string, number: number) => `${seriesName}, Season ${number}`;
