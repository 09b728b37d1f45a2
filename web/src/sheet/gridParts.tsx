// The sheet's smaller parts: one cell with its spelling marks, the cell editor
// with title suggestions, the find bar, the "+ section" form, the column heads
// and the right-button menu.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { isDepartmentHeading, standardDepartments } from "../model/departments";
import { suggestTitles } from "../lexicon/titles";
import type { WordSet } from "../lexicon/spell";
import { RoleSuggestList, useRoleSuggestions } from "../ui/useRoleSuggestions";
import { VerifyMark } from "../ui/verify/VerifyMark";
import type { CreditVerificationView } from "../ui/verify/verifyHandle";
import type { MenuAct, MenuEntry } from "./sheetMenu";
import {
  findCells,
  replaceAll,
  selectionRect,
  spellingRuns,
  type CellPos,
  type SheetCells,
  type SheetEdit,
  type SheetSelection,
} from "./model";

const suggestFor = (typed: string, heading: string) =>
  suggestTitles(typed, 5, isDepartmentHeading(heading) ? heading.trim().toUpperCase() : undefined);
const emptyTip = "Double click or press Enter to edit. Typing replaces.";
// ------------------------------------------------------------ one cell

interface CellProps {
  r: number;
  c: number;
  value: string;
  editable: boolean;
  field: string | undefined;
  words: WordSet | null;
  selected: boolean;
  active: boolean;
  fillHandle: boolean;
  sub: boolean;
  /** The credit's verification, shown beside its name. */
  verification?: CreditVerificationView | null;
  onReply?: (anchor: DOMRect) => void;
}

export const Cell = memo(function Cell({
  r,
  c,
  value,
  editable,
  field,
  words,
  selected,
  active,
  fillHandle,
  sub,
  verification,
  onReply,
}: CellProps) {
  const cls = [
    "sg-cell",
    c === 0 ? "sg-role" : "sg-name",
    selected && "sel",
    active && "active",
    editable ? "editable" : "fixed",
    sub && c === 0 && "sub",
  ]
    .filter(Boolean)
    .join(" ");
  const runs = useMemo(() => spellingRuns(words, field, editable, value), [words, field, editable, value]);
  return (
    <div className={cls} data-r={r} data-c={c} title={editable && value === "" ? emptyTip : undefined}>
      {value === "" ? (
        editable ? (
          <span className="sg-empty">—</span>
        ) : null
      ) : (
        <span className="sg-text">
          {runs.map((run, i) =>
            run.misspelt ? (
              <span key={i} className="sg-misspelt">
                {run.text}
              </span>
            ) : (
              run.text
            ),
          )}
        </span>
      )}
      {verification && <VerifyMark view={verification} onReply={onReply} />}
      {fillHandle && <span className="sg-fill" data-fill="1" title="Drag down to fill" />}
    </div>
  );
});

// ------------------------------------------------------------ the cell editor

export function CellEditor({
  initial,
  roleOf,
  onDone,
}: {
  initial: string;
  roleOf: string | null;
  onDone: (value: string | null, move: "down" | "up" | "next" | "prev" | null, leftFocus: EventTarget | null) => void;
}) {
  const [text, setText] = useState(initial);
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  const finish = (
    value: string | null,
    move: "down" | "up" | "next" | "prev" | null,
    to: EventTarget | null = null,
  ) => {
    if (done.current) return;
    done.current = true;
    onDone(value, move, to);
  };
  const suggestions = useRoleSuggestions(
    (title) => {
      setText(title);
      ref.current?.focus();
    },
    roleOf ?? "",
    roleOf === null ? () => [] : suggestFor,
  );
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    el.focus({ preventScroll: true });
    el.setSelectionRange(el.value.length, el.value.length);
    if (roleOf !== null && initial) suggestions.input.onInput({ currentTarget: el });
    // Opening only.
  }, []);
  return (
    <>
      <input
        ref={ref}
        className="sg-edit"
        spellCheck={false}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onInput={suggestions.input.onInput}
        onKeyDown={(e) => {
          suggestions.input.onKeyDown(e);
          if (e.defaultPrevented) return;
          e.stopPropagation();
          if (e.key === "Enter") {
            e.preventDefault();
            finish(text, e.shiftKey ? "up" : "down");
          } else if (e.key === "Tab") {
            e.preventDefault();
            finish(text, e.shiftKey ? "prev" : "next");
          } else if (e.key === "Escape") {
            e.preventDefault();
            finish(null, null);
          }
        }}
        onBlur={(e) => {
          suggestions.input.onBlur();
          finish(text, null, e.relatedTarget);
        }}
      />
      <RoleSuggestList list={suggestions.list} />
    </>
  );
}

// ------------------------------------------------------------ the find bar

export function FindBar({
  cells,
  sel,
  goTo,
  onReplace,
  onClose,
}: {
  cells: SheetCells;
  sel: SheetSelection | null;
  goTo: (p: CellPos) => void;
  onReplace: (patches: SheetEdit[]) => void;
  onClose: () => void;
}) {
  const [query, setQuery] = useState("");
  const [replacement, setReplacement] = useState("");
  const [index, setIndex] = useState(0);
  const matches = useMemo(() => findCells(cells, query), [cells, query]);
  const current = Math.min(index, Math.max(0, matches.length - 1));
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  const rect = sel ? selectionRect(sel) : null;
  const inSelection = rect !== null && (rect.bottom > rect.top || rect.right > rect.left);
  const step = (by: number) => {
    if (matches.length === 0) return;
    const next = (current + by + matches.length) % matches.length;
    setIndex(next);
    goTo(matches[next]);
  };
  const blank = query.trim() === "";
  return (
    <div className="sg-find" role="search" onKeyDown={(e) => e.stopPropagation()}>
      <input
        ref={ref}
        className="ti sg-find-q"
        aria-label="Find"
        placeholder="Find"
        spellCheck={false}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setIndex(0);
          const first = findCells(cells, e.target.value)[0];
          if (first) goTo(first);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            step(e.shiftKey ? -1 : 1);
          } else if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
      />
      <input
        className="ti sg-find-r"
        aria-label="Replace with"
        placeholder="Replace with"
        spellCheck={false}
        value={replacement}
        onChange={(e) => setReplacement(e.target.value)}
        onKeyDown={(e) => e.key === "Escape" && (e.preventDefault(), onClose())}
      />
      <span className="sg-find-count" role="status">
        {blank ? "" : matches.length === 0 ? "none" : `${current + 1} of ${matches.length}`}
      </span>
      <button
        type="button"
        className="sg-find-step"
        aria-label="Previous match"
        disabled={matches.length === 0}
        onClick={() => step(-1)}
      >
        ‹
      </button>
      <button
        type="button"
        className="sg-find-step"
        aria-label="Next match"
        disabled={matches.length === 0}
        onClick={() => step(1)}
      >
        ›
      </button>
      <button
        type="button"
        className="sm-btn"
        title={inSelection ? "Replace inside the selection" : "Replace everywhere in this sheet"}
        disabled={matches.length === 0 || blank}
        onClick={() => onReplace(replaceAll(cells, query, replacement, inSelection ? sel! : undefined))}
      >
        Replace all
      </button>
      <button type="button" className="sm-btn" onClick={onClose}>
        Done
      </button>
    </div>
  );
}

// ------------------------------------------------------------ the "+ section" form

export function AddSectionForm({ onAdd, startOpen }: { onAdd: (name: string) => void; startOpen: boolean }) {
  const [open, setOpen] = useState(startOpen);
  const [name, setName] = useState("");
  const typedKey = name.trim().toLowerCase();
  const picks = typedKey
    ? standardDepartments.filter((d) => d.toLowerCase().includes(typedKey) && d.toLowerCase() !== typedKey).slice(0, 5)
    : [];
  const add = (n: string) => {
    if (!n.trim()) return;
    onAdd(n);
    setName("");
    setOpen(false);
  };
  if (!open) {
    return (
      <button type="button" className="sg-add-section" onClick={() => setOpen(true)}>
        + section
      </button>
    );
  }
  return (
    <form
      className="sg-section-form"
      onSubmit={(e) => {
        e.preventDefault();
        add(name);
      }}
    >
      <input
        className="ti"
        autoFocus
        aria-label="Type a department name"
        placeholder="Type a department name"
        spellCheck={false}
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          e.stopPropagation();
          if (e.key === "Escape") {
            e.preventDefault();
            setName("");
            setOpen(false);
          }
        }}
      />
      <button type="submit" className="sm-btn primary" disabled={!name.trim()}>
        Add
      </button>
      <button type="button" className="sm-btn" onClick={() => (setName(""), setOpen(false))}>
        Cancel
      </button>
      {picks.length > 0 && (
        <div className="sg-section-picks">
          {picks.map((p) => (
            <button key={p} type="button" className="chip" onClick={() => add(p)}>
              {p}
            </button>
          ))}
        </div>
      )}
    </form>
  );
}

// ------------------------------------------------------------ the column heads

/** The corner that selects all, the Role head with its width grip and the Name head. */
export function GridHead({
  onSelectAll,
  onSelectColumn,
  onGrip,
}: {
  onSelectAll: () => void;
  onSelectColumn: (c: number) => void;
  onGrip: (y: number) => void;
}) {
  return (
    <div className="sg-head">
      <button type="button" className="sg-corner" title="Select all" aria-label="Select all" onClick={onSelectAll} />
      <div
        className="sg-colhead sg-wrap-role"
        onMouseDown={(e) => {
          if ((e.target as HTMLElement).dataset.grip) return;
          e.preventDefault();
          onSelectColumn(0);
        }}
      >
        Role
        <span
          className="sg-grip"
          data-grip="1"
          title="Drag to resize"
          onMouseDown={(e) => {
            e.preventDefault();
            e.stopPropagation();
            onGrip(e.clientY);
          }}
        />
      </div>
      <div
        className="sg-colhead sg-wrap-name"
        onMouseDown={(e) => {
          e.preventDefault();
          onSelectColumn(1);
        }}
      >
        Name
      </div>
    </div>
  );
}

// ------------------------------------------------------------ the right-button menu

export function GridMenu({
  x,
  y,
  entries,
  onPick,
  onClose,
}: {
  x: number;
  y: number;
  entries: MenuEntry[];
  onPick: (act: MenuAct) => void;
  onClose: () => void;
}) {
  // A click outside or Escape closes the menu.
  useEffect(() => {
    const close = (e: Event) => {
      if (e instanceof KeyboardEvent && e.key !== "Escape") return;
      if (e instanceof MouseEvent && (e.target as HTMLElement).closest?.(".sg-menu")) return;
      e.stopPropagation();
      onClose();
    };
    window.addEventListener("mousedown", close, true);
    window.addEventListener("keydown", close, true);
    return () => {
      window.removeEventListener("mousedown", close, true);
      window.removeEventListener("keydown", close, true);
    };
  }, [onClose]);
  return createPortal(
    <div
      className="bmenu-pop dark sg-menu"
      role="menu"
      style={{
        left: Math.min(x, window.innerWidth - 260),
        top: Math.min(y, window.innerHeight - 40 - entries.length * 30),
      }}
    >
      {entries.map((entry, i) =>
        entry.note ? (
          <div key={i} className="sg-menu-note">
            {entry.label}
          </div>
        ) : (
          <button
            key={i}
            type="button"
            role="menuitem"
            className="bmenu-item"
            disabled={entry.disabled}
            title={entry.title}
            onClick={() => {
              onClose();
              if (entry.act) onPick(entry.act);
            }}
          >
            {entry.label}
          </button>
        ),
      )}
    </div>,
    document.body,
  );
}
