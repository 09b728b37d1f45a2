// The editor's search: the query and the current hit, the hits kept in their
// places while the query stays, stepping with Enter and the arrows, and the
// preview taken to each hit's time with the outline scrolled to it.
import { memo, useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import type { Timeline } from "../layout/timeline";
import { hitKey, searchKey, searchOutlineStable, timeOfHit, type SearchHit } from "../lexicon/search";
import type { Roll } from "../model/roll";
import { shortcut } from "../shell/wording";
import { searchIcon } from "../ui/icons";
import { hitMarks, type HitMarks } from "./outline/hitMarks";
import { revealItem } from "../ui/windowed";

export const hitSettleMs = 160;

export interface EditorSearch {
  query: string;
  setQuery: (q: string) => void;
  hits: readonly SearchHit[];
  index: number;
  step: (by: 1 | -1) => void;
  /** The outline's marks; none while the query is blank. */
  marks: HitMarks | null;
}

export interface SearchMoves {
  select: (blockId: string) => void;
  seek: (time: number) => void;
}

/** Next or previous index, wrapping around. */
export function steppedIndex(index: number, count: number, by: 1 | -1): number {
  return count === 0 ? 0 : (index + by + count) % count;
}

export function searchCount(query: string, hits: number, index: number): string | null {
  if (!searchKey(query)) return null;
  return hits === 0 ? "No matches" : `${index + 1} of ${hits}`;
}

export function useEditorSearch(roll: Roll, timeline: Timeline, moves: SearchMoves): EditorSearch {
  const [query, setQueryState] = useState("");
  const [index, setIndex] = useState(0);
  const previous = useRef<{ query: string; hits: SearchHit[] }>({ query: "", hits: [] });
  const hits = useMemo(() => {
    const prev = previous.current.query === query ? previous.current.hits : undefined;
    const next = searchOutlineStable(roll, query, prev);
    previous.current = { query, hits: next };
    return next;
  }, [roll, query]);
  const current = Math.min(index, Math.max(0, hits.length - 1));

  // The same two functions for the editor's life, so that the search row leaves typing elsewhere alone.
  const now = useRef({ query, count: hits.length });
  now.current = { query, count: hits.length };
  const setQuery = useCallback((q: string) => {
    setQueryState(q);
    if (q !== now.current.query) setIndex(0);
  }, []);
  const step = useCallback((by: 1 | -1) => {
    const count = now.current.count;
    setIndex((i) => steppedIndex(Math.min(i, Math.max(0, count - 1)), count, by));
  }, []);

  // The timeline and moves of the moment the hit settles, without restarting the wait.
  const latest = useRef({ timeline, moves });
  latest.current = { timeline, moves };
  const hit = hits[current];
  const key = hit ? hitKey(hit) : null;
  useEffect(() => {
    if (!hit) return;
    const timer = setTimeout(() => {
      const { timeline: tl, moves: m } = latest.current;
      // A hit far down a long section is drawn before it is scrolled to.
      if (hit.rowId) revealItem(hit.rowId);
      m.select(hit.blockId);
      const time = timeOfHit(tl, hit) ?? tl.blockTimes[hit.blockId];
      if (time !== undefined) m.seek(time);
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          const el = document.getElementById(hit.rowId ? `row-${hit.rowId}` : `blk-${hit.blockId}`);
          el?.scrollIntoView({ block: "center", behavior: "smooth" });
        }),
      );
    }, hitSettleMs);
    return () => clearTimeout(timer);
    // Only a change of the current hit moves the preview; edits to it do not.
  }, [key]);

  const blank = !searchKey(query);
  const marks = useMemo(() => (blank ? null : hitMarks(hits, current)), [blank, hits, current]);
  return { query, setQuery, hits, index: current, step, marks };
}

export function SearchRow({ search }: { search: EditorSearch }) {
  return (
    <SearchField
      query={search.query}
      hits={search.hits.length}
      index={search.index}
      setQuery={search.setQuery}
      step={search.step}
    />
  );
}

interface SearchFieldProps {
  query: string;
  hits: number;
  index: number;
  setQuery: (q: string) => void;
  step: (by: 1 | -1) => void;
}

const SearchField = memo(function SearchField({ query, hits, index, setQuery, step }: SearchFieldProps) {
  const count = searchCount(query, hits, index);
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      step(e.shiftKey ? -1 : 1);
    } else if (e.key === "Escape" && query !== "") {
      e.preventDefault();
      e.stopPropagation();
      setQuery("");
    }
  };
  const few = hits < 2;
  return (
    <div className="search-row" role="search">
      <span className="search-icon">{searchIcon(14)}</span>
      <input
        className="search-input"
        type="search"
        aria-label="Search names and titles"
        placeholder="Search names and titles"
        spellCheck={false}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        onKeyDown={onKey}
      />
      {count !== null && (
        <>
          <span className="search-count" role="status">
            {count}
          </span>
          <button
            type="button"
            className="search-step"
            title={`Previous match (${shortcut("⇧Enter")})`}
            aria-label="Previous match"
            disabled={few}
            onClick={() => step(-1)}
          >
            ‹
          </button>
          <button
            type="button"
            className="search-step"
            title="Next match (Enter)"
            aria-label="Next match"
            disabled={few}
            onClick={() => step(1)}
          >
            ›
          </button>
        </>
      )}
    </div>
  );
});
