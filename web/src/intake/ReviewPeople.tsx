// The review's new people by section: a checkbox per section with its count,
// and a row per person drawn from its own record, so that unticking one person
// or answering one question draws again only the rows it changed; a long list
// draws only the rows in view.
import { memo, useEffect, useMemo, useRef } from "react";
import { standardTitle } from "../lexicon/titles";
import type { PersonToPlace } from "../reading/placementCompare";
import { count, num } from "./intakeTexts";
import { Slots, useRowsInView, windowedFrom } from "../ui/windowed";

const deptDelay = (i: number) => ({ animationDelay: `${Math.min(i, 12) * 30}ms` });

export function Checkbox({
  checked,
  indeterminate = false,
  label,
  onChange,
}: {
  checked: boolean;
  indeterminate?: boolean;
  label: string;
  onChange: (on: boolean) => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ref.current) ref.current.indeterminate = indeterminate;
  }, [indeterminate]);
  return (
    <input
      ref={ref}
      type="checkbox"
      aria-label={label}
      checked={checked}
      onChange={(e) => onChange(e.target.checked)}
    />
  );
}

export interface RowMarks {
  days: boolean;
  standard: boolean;
  pictures: ReadonlySet<string>;
  leftBefore: ReadonlySet<string>;
}

const PersonRow = memo(function PersonRow({
  p,
  on,
  marks,
  onToggle,
}: {
  p: PersonToPlace;
  on: boolean;
  marks: RowMarks;
  onToggle: (id: string, on: boolean) => void;
}) {
  const others = p.spellings.filter((s) => s.name !== p.name).map((s) => `"${s.name}"`);
  const shown = marks.standard && !p.titleLearned ? (standardTitle(p.role) ?? p.role) : p.role;
  const written = shown !== p.role ? `Written "${p.role}" in the files` : undefined;
  const fromPicture = p.seen.length > 0 && p.seen.every((s) => marks.pictures.has(s.file));
  return (
    <div className={`intake-person${on ? "" : " off"}`}>
      <Checkbox checked={on} label={p.name} onChange={(v) => onToggle(p.id, v)} />
      <span className="intake-role" title={written}>
        {shown}
      </span>
      <span className="intake-name" title={others.length ? `Also written ${others.join(", ")}` : undefined}>
        {p.name}
      </span>
      <span className="intake-chips">
        {fromPicture && (
          <span className="intake-chip" title="Read from a picture. Check the spelling.">
            From a picture
          </span>
        )}
        {marks.leftBefore.has(p.id) && <span className="intake-chip">Left out before</span>}
        {p.uncredited && <span className="intake-chip">Uncredited</span>}
        {p.dayPlayer && <span className="intake-chip">Day player</span>}
        {marks.days && p.days > 0 && <span className="intake-chip">{count(p.days, "day")}</span>}
      </span>
    </div>
  );
});

const SectionHead = memo(function SectionHead({
  heading,
  ids,
  on,
  index,
  onToggleMany,
}: {
  heading: string;
  ids: readonly string[];
  /** How many of the section's people are ticked. */
  on: number;
  index: number;
  onToggleMany: (ids: readonly string[], on: boolean) => void;
}) {
  return (
    <div className="intake-dept-head" style={deptDelay(index)}>
      <Checkbox
        checked={on === ids.length}
        indeterminate={on > 0 && on < ids.length}
        label={heading}
        onChange={(v) => onToggleMany(ids, v)}
      />
      <span>{heading}</span>
      <span className="intake-dept-count">
        {num(on)} of {num(ids.length)}
      </span>
    </div>
  );
});

type ListItem = { kind: "head"; heading: string; ids: string[]; index: number } | { kind: "person"; p: PersonToPlace };

const headHeight = 34;
const personHeight = 26;
const ticked = (ids: readonly string[], left: ReadonlySet<string>) => ids.filter((id) => !left.has(id)).length;

/** People by section; a long list draws only the rows in view. */
export function SectionList({
  sections,
  left,
  marks,
  onToggle,
  onToggleMany,
}: {
  sections: { heading: string; people: PersonToPlace[] }[];
  left: ReadonlySet<string>;
  marks: RowMarks;
  onToggle: (id: string, on: boolean) => void;
  onToggleMany: (ids: readonly string[], on: boolean) => void;
}) {
  const items = useMemo(() => {
    const out: ListItem[] = [];
    sections.forEach((s, index) => {
      out.push({ kind: "head", heading: s.heading, ids: s.people.map((p) => p.id), index });
      for (const p of s.people) out.push({ kind: "person", p });
    });
    return out;
  }, [sections]);
  const windowed = items.length >= windowedFrom;
  const offsets = useMemo(() => {
    const out: number[] = [];
    let y = 0;
    for (const it of items) {
      out.push(y);
      y += it.kind === "head" ? headHeight : personHeight;
    }
    out.push(y);
    return out;
  }, [items]);
  const { box, range } = useRowsInView(offsets, windowed);

  const render = (it: ListItem) =>
    it.kind === "head" ? (
      <SectionHead
        key={`h:${it.heading}`}
        heading={it.heading}
        ids={it.ids}
        on={ticked(it.ids, left)}
        index={it.index}
        onToggleMany={onToggleMany}
      />
    ) : (
      <PersonRow key={it.p.id} p={it.p} on={!left.has(it.p.id)} marks={marks} onToggle={onToggle} />
    );

  if (!windowed) {
    return (
      <>
        {items.map((it) =>
          it.kind === "head" ? (
            <div key={it.heading} className="intake-dept" style={deptDelay(it.index)}>
              {render(it)}
              {sections[it.index].people.map((p) => render({ kind: "person", p }))}
            </div>
          ) : null,
        )}
      </>
    );
  }
  return (
    <div ref={box} className="intake-long" style={{ height: offsets[offsets.length - 1] }}>
      <Slots
        items={items}
        offsets={offsets}
        range={range}
        keyOf={(it) => (it.kind === "head" ? `h:${it.heading}` : it.p.id)}
        render={render}
      />
    </div>
  );
}
