// What stays of this computer's roll when another roll replaces it: the
// intake, music notes and sources never travel with the hosted copy.
import type { Roll } from "../model/roll";

const notBuilt = (): never => {
  throw new Error("not built yet");
};

/** A restored history version, keeping the current intake when it has none of its own. */
export function keepLocalIntake(_current: Roll, _restored: Roll): Roll {
  return notBuilt();
}

/** The newer hosted copy with this computer's intake, music notes and sources kept. */
export function keepLocalExtras(_current: Roll, _cloud: Roll): Roll {
  return notBuilt();
}
