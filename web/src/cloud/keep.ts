// What stays of this computer's roll when another roll replaces it: the
// intake and music notes never travel with the hosted copy, and sources only
// in part.
import type { Roll } from "../model/roll";
import type { SourcesRecord } from "../model/sources";
import { mergeSources } from "../reading/sources/records";

function withLocal(base: Roll, current: Roll, sources: Roll["sources"]): Roll {
  const out: Roll = { ...base };
  if (current.intake) out.intake = current.intake;
  if (!out.musicNotes && current.musicNotes) out.musicNotes = current.musicNotes;
  if (sources) out.sources = sources;
  return out;
}

const merged = (first: Roll["sources"], second: Roll["sources"]): Roll["sources"] =>
  first || second
    ? (mergeSources(
        first as SourcesRecord | undefined,
        second as SourcesRecord | undefined,
      ) as unknown as Roll["sources"])
    : undefined;

/** A restored history version, keeping the current intake when it has none of its own. */
export function keepLocalIntake(current: Roll, restored: Roll): Roll {
  if (restored.intake) return restored;
  return withLocal(restored, current, merged(current.sources, restored.sources));
}

/** The newer hosted copy with this computer's intake and music notes, and both sources merged. */
export function keepLocalExtras(current: Roll, cloud: Roll): Roll {
  const out = withLocal(cloud, current, merged(cloud.sources, current.sources));
  if (current.musicNotes) out.musicNotes = current.musicNotes;
  return out;
}
