// The lines of one song credit.

import type { SongRow, TextStyle } from "../model";
import type { LineRef, RefText } from "./types";

const arrangedBy = /^arranged by\s+(.+)$/i;

export function songLines(
  row: SongRow,
  titleTs: TextStyle,
  detailsTs: TextStyle,
  blockId: string,
  showPublishers: boolean,
): RefText[] {
  const ref = (field: string): LineRef => ({ k: "song", block: blockId, row: row.id, field });
  const out: RefText[] = [{ text: row.title, ts: titleTs, ref: ref("title") }];
  const add = (text: string, field: string) => out.push({ text, ts: detailsTs, ref: ref(field) });
  const W = (row.writtenBy ?? "").trim();
  const P = (row.performedBy ?? "").trim();
  const X = (row.details ?? "").trim();
  let detailsUsed = false;
  if (W !== "" && W.toLowerCase() === P.toLowerCase()) {
    add(`Written and performed by ${W}`, "writtenBy");
  } else {
    const arranged = arrangedBy.exec(X);
    if (W.toLowerCase() === "traditional" && arranged) {
      add(`Traditional, arranged by ${arranged[1]}`, "writtenBy");
      detailsUsed = true;
    } else if (W !== "") add(`Written by ${W}`, "writtenBy");
    if (P !== "") add(`Performed by ${P}`, "performedBy");
  }
  const published = (row.publishedBy ?? "").trim();
  const courtesy = (row.courtesyOf ?? "").trim();
  const licensed = (row.licensedBy ?? "").trim();
  if (showPublishers && published !== "") add(`Published by ${published}`, "publishedBy");
  if (courtesy !== "") add(`Courtesy of ${courtesy}`, "courtesyOf");
  if (licensed !== "") add(licensed, "licensedBy");
  if (X !== "" && !detailsUsed) add(X, "details");
  return out;
}
