// The worker that reads a file's cells or text lines into credits, people,
// dates and music, so that a file whose reading runs too long is ended with
// its worker while the page and the other files go on.
import { entryOf } from "./gridEntry";
import type { FileKind, Source } from "./intakeTypes";
import { findMissedPeople, layoutSample, mergeMissedPeople } from "./crew/missedPeople";
import { warmUpTabs } from "./warmUpSheet";
import { serveRequests } from "./workerPool";

const missed = { findMissedPeople, mergeMissedPeople, layoutSample };

serveRequests<{ source: Source; kind: FileKind }, ReturnType<typeof entryOf>>(
  self,
  ({ source, kind }) => entryOf(source, kind, missed),
  () => entryOf({ grid: [], tabs: warmUpTabs() }, "xlsx", missed),
);
