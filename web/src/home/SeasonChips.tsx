// The season band's own parts: the featured episode's label before its status,
// and one chip per episode (lit while its status waits, marked when featured)
// that opens that episode.
import { episodeLabel, itemKey, statusLine, type HomeItem, type RollStatusLine } from "./homeList";

/** The featured episode's status, prefixed with its label. */
export function episodeStatus(item: HomeItem, line: RollStatusLine | null): RollStatusLine {
  const label = episodeLabel(item);
  return line ? { ...line, label: `${label} · ${line.label}` } : { dot: "filled", waiting: false, label };
}

export function SeasonChips({
  episodes,
  featured,
  failed,
  onOpen,
}: {
  episodes: readonly HomeItem[];
  featured: HomeItem;
  failed: ReadonlyMap<string, string>;
  onOpen: (item: HomeItem) => void;
}) {
  const on = itemKey(featured);
  return (
    <div className="band-chips" role="group" aria-label="Episodes">
      {episodes.map((e) => {
        const key = itemKey(e);
        const lit = statusLine(e, { failed })?.waiting ? " lit" : "";
        return (
          <button
            key={key}
            type="button"
            className={`band-chip${lit}${key === on ? " on" : ""}`}
            aria-pressed={key === on}
            title={e.meta?.name ?? e.cloud?.name ?? undefined}
            onClick={(ev) => {
              ev.stopPropagation();
              onOpen(e);
            }}
          >
            {episodeLabel(e)}
          </button>
        );
      })}
    </div>
  );
}
