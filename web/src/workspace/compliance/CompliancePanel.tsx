// The compliance panel: the roll's findings in sections with their questions,
// reasons and citations and one-click answers, the additional-crew list, the
// production's rule settings, and a comparison of names with a saved version.
import { useCallback, useMemo, useState } from "react";
import type { RollAction } from "../../edit/actionTypes";
import type { Block, OpeningCredits, Roll } from "../../model/roll";
import {
  additionalCrew,
  complianceSections,
  findingAnswers,
  findingFocus,
  findingSection,
  fullNameAction,
  openSection,
  placeholderSummary,
  severityLabels,
  toggleCrew,
  dayLabel,
  type FindingAnswer,
  type PanelSection,
} from "../../rules/compliance";
import type { Finding } from "../../rules/finding";
import { locateFindings } from "../../rules/lint";
import { revisionSpellingFindings } from "../../rules/names";
import { creditOrderTemplate, creditOrderTemplates } from "../../rules/order";
import { importProductionFile } from "../../store/productions";
import { sectionIcon } from "../../ui/ChecklistCard";
import { ChunkedList } from "../../ui/windowed";
import { SelectField } from "../../ui/fields";
import { useRollFindingsState } from "./useOpenFindings";
import "./compliance.css";

export interface FocusAt {
  rowId?: string;
  field?: "role" | "name";
}

export interface CompliancePanelProps {
  roll: Roll;
  dispatch: (action: RollAction) => void;
  onFocusBlock: (blockId: string, at: FocusAt) => void;
  /** Opens Finish the roll; without it findings offer no such button. */
  onFinishRoll?: () => void;
  section?: PanelSection;
  /** Picks a saved production to compare names with; the production store's import by default. */
  pickProduction?: () => Promise<{ name: string; roll: Roll } | null>;
}

// A roll can hold thousands of findings of one kind: only those near the view are drawn.
const findingsPerChunk = 25;
const findingHeight = 110;

interface Comparison {
  name: string;
  roll: Roll;
}

function comparedFindings(roll: Roll, other: Roll): Finding[] {
  return locateFindings(roll, revisionSpellingFindings(roll, other), true);
}

export function CompliancePanel({
  roll,
  dispatch,
  onFocusBlock,
  onFinishRoll,
  section,
  pickProduction = importProductionFile,
}: CompliancePanelProps) {
  const { findings: own, ready } = useRollFindingsState(roll);
  const [compare, setCompare] = useState<Comparison | null>(null);
  const [compareError, setCompareError] = useState<string | null>(null);
  const findings = useMemo(
    () => (compare ? [...own, ...comparedFindings(roll, compare.roll)] : own),
    [own, compare, roll],
  );
  const crew = useMemo(() => additionalCrew(roll), [roll]);
  // The panel opens on a section once its findings are in, which may be after it is drawn.
  const [open, setOpen] = useState<PanelSection | null>(() => (ready ? openSection(findings, section) : null));
  if (open === null && ready) setOpen(openSection(findings, section));

  const bySection = useMemo(() => {
    const map = new Map<PanelSection, Finding[]>();
    for (const f of findings) {
      const s = findingSection(f);
      const list = map.get(s);
      if (list) list.push(f);
      else map.set(s, [f]);
    }
    return map;
  }, [findings]);

  const sections = complianceSections.filter((s) => s.id !== "crew" || crew !== null);
  const shown = open !== null && sections.some((s) => s.id === open) ? open : "questions";
  const label = sections.find((s) => s.id === shown)?.label ?? "";

  const compareWith = async () => {
    setCompareError(null);
    try {
      const picked = await pickProduction();
      if (picked) setCompare({ name: picked.name, roll: picked.roll });
    } catch (e) {
      setCompareError(e instanceof Error ? e.message : String(e));
    }
  };

  const list = bySection.get(shown) ?? [];
  const withSeverity = shown === "guilds" || shown === "roll";
  const keyOf = useMemo(() => {
    const keys = new Map(list.map((f, i) => [f, `${f.rule}:${f.blockId ?? ""}:${f.rowId ?? ""}:${i}`]));
    return (f: Finding) => keys.get(f)!;
  }, [list]);
  const renderFinding = useCallback(
    (f: Finding) => (
      <FindingItem
        key={keyOf(f)}
        finding={f}
        severity={withSeverity}
        dispatch={dispatch}
        onFocusBlock={onFocusBlock}
        onFinishRoll={onFinishRoll}
      />
    ),
    [keyOf, withSeverity, dispatch, onFocusBlock, onFinishRoll],
  );

  return (
    <div className="cp">
      <nav className="cp-nav" aria-label="Sections">
        {sections.map((s) => {
          const n = bySection.get(s.id)?.length ?? 0;
          const count =
            s.id === "production"
              ? ""
              : s.id === "crew" && crew
                ? `${crew.on.length}/${crew.groups.reduce((k, g) => k + g.people.length, 0)}`
                : String(n);
          const dim = s.id === "crew" || (s.id !== "production" && n === 0);
          return (
            <button
              key={s.id}
              type="button"
              className={`cp-nav-item${s.id === shown ? " on" : ""}`}
              aria-current={s.id === shown ? "true" : undefined}
              onClick={() => setOpen(s.id)}
            >
              <span className="cp-nav-icon">{sectionIcon(s.id)}</span>
              <span className="cp-nav-label">{s.label}</span>
              {count !== "" && <span className={`cp-nav-count${dim ? " dim" : ""}`}>{count}</span>}
            </button>
          );
        })}
      </nav>
      <div className="cp-body">
        <h3 className="cp-title">{label}</h3>
        {shown === "crew" && crew && (
          <CrewList roll={roll} view={crew} dispatch={dispatch} onFocusBlock={onFocusBlock} />
        )}
        {shown === "production" && <ProductionRules roll={roll} dispatch={dispatch} />}
        {shown === "names" && <PlaceholderBar roll={roll} dispatch={dispatch} />}
        {shown === "titles" && <TitlePreferences roll={roll} dispatch={dispatch} />}
        {shown !== "crew" &&
          shown !== "production" &&
          (list.length === 0 ? (
            <p className="cp-empty">Nothing to check here.</p>
          ) : (
            <div className="cp-lists">
              <ChunkedList
                items={list}
                keyOf={keyOf}
                size={findingsPerChunk}
                estimate={findingHeight}
                renderItem={renderFinding}
                chunkClass="cp-list"
                chunkTag="ul"
              />
            </div>
          ))}
        {shown === "names" && (
          <div className="cp-compare">
            <button type="button" className="chip" onClick={() => void compareWith()}>
              {compare ? "Compare with another saved version" : "Compare names with a saved version"}
            </button>
            {compare && (
              <>
                <span className="cp-compare-note">Comparing with {compare.name}</span>
                <button type="button" className="btn-quiet" onClick={() => setCompare(null)}>
                  Stop comparing
                </button>
              </>
            )}
            {compareError && (
              <p className="settings-status err" role="alert">
                {compareError}
              </p>
            )}
          </div>
        )}
      </div>
    </div>
  );
}

// ---------------------------------------------------------------- one finding

interface FindingItemProps {
  finding: Finding;
  severity: boolean;
  dispatch: (action: RollAction) => void;
  onFocusBlock: CompliancePanelProps["onFocusBlock"];
  onFinishRoll?: () => void;
}

function FindingItem({ finding, severity, dispatch, onFocusBlock, onFinishRoll }: FindingItemProps) {
  const focus = findingFocus(finding);
  const go = focus
    ? () =>
        onFocusBlock(focus.blockId, {
          ...(focus.rowId ? { rowId: focus.rowId } : {}),
          ...(focus.field ? { field: focus.field } : {}),
        })
    : null;
  const answers = findingAnswers(finding).filter((a) => a.kind !== "finishRoll" || onFinishRoll);
  return (
    <li className={`cp-finding s-${finding.severity}`}>
      <div className="cp-f-head">
        {severity && <span className={`cp-sev s-${finding.severity}`}>{severityLabels[finding.severity]}</span>}
        {finding.where !== undefined &&
          (go ? (
            <button type="button" className="linkbtn cp-where" onClick={go}>
              {finding.where} ›
            </button>
          ) : (
            <span className="cp-where">{finding.where}</span>
          ))}
      </div>
      <p className="cp-ask">{finding.ask ?? finding.message}</p>
      {finding.ask && <p className="cp-reason">{finding.message}</p>}
      {finding.source && (
        <p className="cp-cite" title={finding.docUrl}>
          {finding.source}
        </p>
      )}
      {answers.length > 0 && (
        <div className="cp-answers">
          {answers.map((a, i) => (
            <Answer key={i} answer={a} finding={finding} dispatch={dispatch} onFinishRoll={onFinishRoll} />
          ))}
        </div>
      )}
    </li>
  );
}

function Answer({
  answer,
  finding,
  dispatch,
  onFinishRoll,
}: {
  answer: FindingAnswer;
  finding: Finding;
  dispatch: (a: RollAction) => void;
  onFinishRoll?: () => void;
}) {
  if (answer.kind === "fullName") {
    return (
      <FullNameField
        blockId={finding.blockId!}
        rowId={answer.rowId}
        name={answer.name}
        label={answer.label}
        dispatch={dispatch}
      />
    );
  }
  if (answer.kind === "finishRoll") {
    return (
      <button type="button" className="chip" onClick={onFinishRoll}>
        {answer.label}
      </button>
    );
  }
  const on = answer.kind === "choice" ? answer.current : answer.marked === true;
  return (
    <button
      type="button"
      className={`chip${on ? " on" : ""}`}
      aria-pressed={answer.kind === "choice" ? answer.current : undefined}
      title={answer.kind === "button" ? answer.title : undefined}
      onClick={() => dispatch(answer.action)}
    >
      {answer.label}
    </button>
  );
}

function FullNameField({
  blockId,
  rowId,
  name,
  label,
  dispatch,
}: {
  blockId: string;
  rowId: string;
  name: string;
  label: string;
  dispatch: (a: RollAction) => void;
}) {
  const [text, setText] = useState(name);
  const save = () => {
    const action = fullNameAction(blockId, rowId, name, text);
    if (action) dispatch(action);
  };
  return (
    <label className="field cp-fullname">
      <span className="field-label">{label}</span>
      <input
        className="ti"
        value={text}
        spellCheck={false}
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") save();
          else if (e.key === "Escape") {
            e.stopPropagation();
            setText(name);
          }
        }}
        onBlur={save}
      />
    </label>
  );
}

// ---------------------------------------------------------------- section extras

function PlaceholderBar({ roll, dispatch }: { roll: Roll; dispatch: (a: RollAction) => void }) {
  const summary = placeholderSummary(roll);
  if (!summary) return null;
  return (
    <div className="cp-bar">
      <span>{summary.text}</span>
      <button
        type="button"
        className="chip"
        title={summary.tooltip}
        onClick={() => dispatch({ type: "removePlaceholders" })}
      >
        Remove them all
      </button>
    </div>
  );
}

function TitlePreferences({ roll, dispatch }: { roll: Roll; dispatch: (a: RollAction) => void }) {
  const prefs = Object.entries(roll.titlePreferences ?? {});
  if (prefs.length === 0) return null;
  return (
    <div className="cp-prefs">
      <p className="cp-note">This roll writes some titles its own way.</p>
      <ul>
        {prefs.map(([standard, form]) => (
          <li key={standard} className="cp-bar">
            <span>
              “{form}” instead of “{standard}”
            </span>
            <button type="button" className="chip" onClick={() => dispatch({ type: "setTitlePreference", standard })}>
              Use “{standard}” again
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}

function rowBlock(blocks: readonly Block[], rowId: string): string | undefined {
  for (const b of blocks) {
    if ((b.type === "pairs" || b.type === "names") && (b.rows as { id: string }[]).some((r) => r.id === rowId))
      return b.id;
  }
  return undefined;
}

function CrewList({
  roll,
  view,
  dispatch,
  onFocusBlock,
}: {
  roll: Roll;
  view: NonNullable<ReturnType<typeof additionalCrew>>;
  dispatch: (a: RollAction) => void;
  onFocusBlock: CompliancePanelProps["onFocusBlock"];
}) {
  const all = view.groups.flatMap((g) => g.people.map((p) => p.id));
  return (
    <div className="cp-crew">
      <p className="cp-note">{view.head}</p>
      <div className="cp-bar">
        <span>{view.count}</span>
        <span className="cp-bar-actions">
          <button type="button" className="chip" onClick={() => dispatch({ type: "setAdditionalCrew", on: all })}>
            Include all
          </button>
          <button type="button" className="chip" onClick={() => dispatch({ type: "setAdditionalCrew", on: [] })}>
            None
          </button>
        </span>
      </div>
      {view.groups.map((g) => (
        <section key={g.section} className="cp-crew-group">
          <h4 className="cp-crew-section">{g.section}</h4>
          <ul>
            {g.people.map((p) => {
              const blockId = p.on ? rowBlock(roll.blocks, p.id) : undefined;
              return (
                <li key={p.id} className="cp-crew-person">
                  <input
                    type="checkbox"
                    className="cp-crew-box"
                    aria-label={p.name}
                    checked={p.on}
                    onChange={(e) => dispatch(toggleCrew(view, p.id, e.target.checked))}
                  />
                  {blockId ? (
                    <button
                      type="button"
                      className="linkbtn cp-crew-name"
                      onClick={() => onFocusBlock(blockId, { rowId: p.id, field: "name" })}
                    >
                      {p.name}
                    </button>
                  ) : (
                    <span className="cp-crew-name">{p.name}</span>
                  )}
                  <span className="cp-crew-title">{p.title}</span>
                  <span className="cp-crew-days">{dayLabel(p)}</span>
                </li>
              );
            })}
          </ul>
        </section>
      ))}
    </div>
  );
}

const openingOptions: { value: OpeningCredits | ""; label: string }[] = [
  { value: "", label: "Not set" },
  { value: "start", label: "At the start" },
  { value: "end", label: "None, all at the end" },
];

function ProductionRules({ roll, dispatch }: { roll: Roll; dispatch: (a: RollAction) => void }) {
  const template = creditOrderTemplate(roll.creditOrder);
  const orders = [
    { value: "", label: "Don’t check the order" },
    ...creditOrderTemplates.map((t) => ({ value: t.id, label: t.name })),
  ];
  return (
    <div className="cp-production">
      <label className="field">
        <span className="field-label">Opening credits</span>
        <SelectField<OpeningCredits | "">
          label="Opening credits"
          value={roll.openingCredits ?? ""}
          options={openingOptions}
          onChange={(v) => dispatch({ type: "setOpeningCredits", value: v })}
        />
      </label>
      <label className="check">
        <input
          type="checkbox"
          checked={roll.sagAftra === true}
          onChange={(e) => dispatch({ type: "setSagAftra", value: e.target.checked })}
        />
        SAG-AFTRA production
      </label>
      <label className="check">
        <input
          type="checkbox"
          checked={roll.dga !== false}
          onChange={(e) => dispatch({ type: "setGuild", guild: "dga", value: e.target.checked })}
        />
        DGA production
      </label>
      <label className="check">
        <input
          type="checkbox"
          checked={roll.wga !== false}
          onChange={(e) => dispatch({ type: "setGuild", guild: "wga", value: e.target.checked })}
        />
        WGA production
      </label>
      <label className="field">
        <span className="field-label">Check the order against</span>
        <SelectField<string>
          label="Check the order against"
          value={template?.id ?? ""}
          options={orders}
          onChange={(v) => dispatch(v === "" ? { type: "setCreditOrder" } : { type: "setCreditOrder", id: v })}
        />
      </label>
      {template && (
        <p className="settings-hint">
          {template.blurb} Every production orders its credits its own way. Treat this as a guide.
        </p>
      )}
    </div>
  );
}
