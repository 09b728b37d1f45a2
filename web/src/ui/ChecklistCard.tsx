// The "Before you …" card a dialog shows while the roll still has open
// findings: a folded head with the total, and when opened one row per group
// that opens the compliance sheet on that group's section. Also the icons of
// the compliance sections, which the sheet shares.
import { useState, type ReactNode } from "react";
import "./checklist.css";
import {
  checklistHead,
  checklistTitles,
  type FindingGroup,
  type FindingSection,
  type PanelSection,
} from "../rules/compliance";
import { filmStripIcon, gearIcon, helpIcon, peopleIcon, shieldCheckIcon, typeIcon, userIcon } from "./icons";

const icons: Record<string, (size?: number) => ReactNode> = {
  question: helpIcon,
  person: userIcon,
  tag: typeIcon,
  people: peopleIcon,
  shield: shieldCheckIcon,
  film: filmStripIcon,
  settings: gearIcon,
};

const sectionIcons: Record<PanelSection, string> = {
  questions: "question",
  names: "person",
  titles: "tag",
  crew: "people",
  guilds: "shield",
  roll: "film",
  production: "settings",
};

export function sectionIcon(section: PanelSection, size = 15): ReactNode {
  return icons[sectionIcons[section]](size);
}

export interface ChecklistCardProps {
  open: readonly FindingGroup[];
  verb: string;
  onOpen: (section: FindingSection) => void;
}

export function ChecklistCard({ open, verb, onOpen }: ChecklistCardProps) {
  const [unfolded, setUnfolded] = useState(false);
  const head = checklistHead(open, verb);
  if (!head) return null;
  return (
    <section className={`checklist${unfolded ? " open" : ""}`} aria-label={head.title}>
      <button type="button" className="checklist-head" aria-expanded={unfolded} onClick={() => setUnfolded((u) => !u)}>
        <span className="checklist-title">{head.title}</span>
        <span className="checklist-total">{head.count}</span>
        <span className="checklist-fold" aria-hidden="true">
          {unfolded ? "▴" : "▾"}
        </span>
      </button>
      {unfolded && (
        <ul className="checklist-rows">
          {open.map((g) => {
            const first = g.findings[0];
            return (
              <li key={g.section}>
                <button type="button" className="checklist-row" onClick={() => onOpen(g.section)}>
                  <span className="checklist-icon">{sectionIcon(g.section)}</span>
                  <span className="checklist-text">
                    <span className="checklist-group">{checklistTitles[g.section]}</span>
                    <span className="checklist-example">{first.ask ?? first.message}</span>
                  </span>
                  <span className="pill">{g.findings.length}</span>
                  <span className="checklist-go" aria-hidden="true">
                    ›
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
