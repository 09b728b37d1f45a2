// The right-hand column's "Global Styles": the roll's text styles with the
// sections that pin their own type, the layout figures with the sections that
// keep their own spacing or heading, the background and the style template.
import { useEffect, useRef, useState, type ReactNode } from "react";
import type { RollAction } from "../../edit/actionTypes";
import { isDepartmentHeading } from "../../model/departments";
import { blockLabel } from "../../model/labels";
import { styleSlotKeys, styleSlotLabels, type Roll, type RollLayout, type TextStyle } from "../../model/roll";
import { ownStyleProperties, stylePins } from "../../model/styles";
import { CollapsibleSection } from "../../ui/CollapsibleSection";
import { ColorRow, LabeledField, SelectField } from "../../ui/fields";
import { NumberField } from "../../ui/NumberField";
import { pinnedStyleKeys, pinSummary, plural, sameAsGlobalHint } from "./panelModel";
import { TextStyleEditor } from "./styleEditors";
import type { StyleTemplate } from "../../edit/styleTemplates";
import { styleTemplates } from "../../store/styleTemplates";
import { StyleTemplatePanel, templateChoice } from "./templatePanel";
import "./panels.css";

export interface DesignPanelProps {
  roll: Roll;
  suggestedStyle?: { key: string; n: number } | null;
  onSelectBlock: (id: string) => void;
  dispatch: (a: RollAction) => void;
}

function styleOptions(roll: Roll): { value: string; label: string }[] {
  const out = [{ value: "base", label: "Everything" }];
  for (const k of styleSlotKeys) {
    if (k === "cardName") continue;
    out.push(k === "cardLabel" ? { value: "card", label: "Card" } : { value: k, label: styleSlotLabels[k] });
  }
  for (const k of roll.styleOrder ?? []) if (roll.styles[k]) out.push({ value: k, label: roll.styleNames?.[k] ?? k });
  return out;
}

function TypeOverrides({
  roll,
  keys,
  onSelectBlock,
  dispatch,
}: {
  roll: Roll;
  keys: string[];
  onSelectBlock: (id: string) => void;
  dispatch: (a: RollAction) => void;
}) {
  const entries = keys.flatMap((k) => stylePins(roll.blocks, roll.styles, k));
  if (entries.length === 0) return null;
  const same = entries.filter((e) => e.pins.every((p) => p.sameAsGlobal)).length;
  return (
    <div className="overrides">
      <div className="overrides-head">
        <span>{plural(entries.length, "section")} set their own type</span>
        <button
          type="button"
          className="btn-quiet"
          onClick={() => dispatch({ type: "clearOverridesForStyles", styleKeys: pinnedStyleKeys(roll, keys) })}
        >
          Reset all
        </button>
      </div>
      {entries.map((e) => (
        <div key={`${e.blockId}:${e.slot.id}`} className="override-entry">
          <button
            type="button"
            className="override-main"
            title="Select this section"
            onClick={() => onSelectBlock(e.blockId)}
          >
            <span className="override-label">{e.label}</span>
            <span className="override-pins">{pinSummary(e.pins)}</span>
            {e.pins.every((p) => p.sameAsGlobal) && (
              <span
                className="override-same"
                title="This pin holds the same value as the global style. It changes nothing today and will swallow your next global edit"
              >
                same as global
              </span>
            )}
          </button>
          <button
            type="button"
            className="ovr-clear"
            title="Reset this section to the global style"
            onClick={() =>
              dispatch({ type: "setBlockMeta", id: e.blockId, patch: { [e.slot.overrideField]: undefined } })
            }
          >
            ↺
          </button>
        </div>
      ))}
      {same > 0 && <p className="panel-note">{sameAsGlobalHint(same, entries.length)}</p>}
    </div>
  );
}

function GlobalEditor({
  roll,
  styleKey,
  title,
  dispatch,
}: {
  roll: Roll;
  styleKey: string;
  title?: string;
  dispatch: (a: RollAction) => void;
}) {
  const style = (roll.styles[styleKey] ?? roll.styles.name) as TextStyle;
  const own = styleKey !== "base" && roll.styles.base ? ownStyleProperties(roll.styles, roll.styleOwn, styleKey) : [];
  return (
    <div className="global-editor">
      {title && <div className="editor-title">{title}</div>}
      <TextStyleEditor
        idPrefix={title ?? styleOptions(roll).find((o) => o.value === styleKey)?.label ?? styleKey}
        style={style}
        mode="global"
        resettable={own}
        resetTitle="Same as Everything"
        onReset={
          styleKey !== "base" && roll.styles.base
            ? (fields) => dispatch({ type: "inheritStyle", key: styleKey, fields })
            : undefined
        }
        onChange={(patch) => dispatch({ type: "setStyle", key: styleKey, patch })}
      />
    </div>
  );
}

function TextSection({ roll, suggestedStyle, onSelectBlock, dispatch }: DesignPanelProps) {
  const [selected, setSelected] = useState("base");
  const order = roll.styleOrder ?? [];
  const seenOrder = useRef(order.length);
  useEffect(() => {
    if (order.length > seenOrder.current) setSelected(order[order.length - 1]);
    seenOrder.current = order.length;
  }, [order]);
  useEffect(() => {
    if (suggestedStyle) setSelected(suggestedStyle.key);
  }, [suggestedStyle]);
  const key = selected === "card" || roll.styles[selected] ? selected : "name";
  const keys = key === "card" ? ["cardName", "cardLabel"] : [key];
  return (
    <CollapsibleSection title="Text">
      <LabeledField label="Applies to">
        <SelectField label="Applies to" value={key} options={styleOptions(roll)} onChange={setSelected} />
      </LabeledField>
      {key === "card" ? (
        <>
          <GlobalEditor roll={roll} styleKey="cardLabel" title="Roles · first line" dispatch={dispatch} />
          <GlobalEditor roll={roll} styleKey="cardName" title="Names · other lines" dispatch={dispatch} />
        </>
      ) : (
        <GlobalEditor roll={roll} styleKey={key} dispatch={dispatch} />
      )}
      <TypeOverrides roll={roll} keys={keys} onSelectBlock={onSelectBlock} dispatch={dispatch} />
    </CollapsibleSection>
  );
}

// ---------------------------------------------------------------- layout

type DiagramRegion = "gutter" | "section" | "heading" | "line" | "align" | "leader";

export function LayoutDiagram({ region }: { region: DiagramRegion }) {
  const rows: [string, string][] = [
    ["Camera Operator", "Ida Marsh"],
    ["Sound Recordist", "Tomas Reyes"],
    ["Boom Operator", "Lena Okafor"],
  ];
  return (
    <div className={`layout-diagram lay-anim ld-${region}`} aria-hidden="true">
      {region === "section" && <div className="ld-measure ld-sec" />}
      <div className="ld-heading">Sound</div>
      {region === "heading" && <div className="ld-measure ld-head" />}
      {rows.map(([role, name], i) => (
        <div
          key={role}
          className="ld-row"
          style={i > 0 && region === "line" ? { marginTop: "var(--lay-line)" } : undefined}
        >
          <span className="ld-role">{role}</span>
          <span className={region === "gutter" ? "ld-gut measured" : "ld-gut"}>
            {region === "leader" ? "·········" : ""}
          </span>
          <span className="ld-name">{name}</span>
        </div>
      ))}
    </div>
  );
}

function LayoutNumber({
  label,
  hint,
  value,
  step = 1,
  min = 0,
  max,
  diagram,
  onChange,
}: {
  label: string;
  hint: string;
  value: number;
  step?: number;
  min?: number;
  max?: number;
  diagram?: ReactNode;
  onChange: (v: number) => void;
}) {
  return (
    <LabeledField label={label} hint={hint} diagram={diagram}>
      <NumberField label={label} value={value} step={step} min={min} max={max} onChange={onChange} />
    </LabeledField>
  );
}

function drawnHeadings(roll: Roll): string {
  const shown = roll.blocks
    .filter(
      (b) => b.heading.trim() !== "" && (b.type === "names" || b.type === "song" || !isDepartmentHeading(b.heading)),
    )
    .map((b) => b.heading.trim());
  if (shown.length === 0) return "Draws no headings";
  const rest = shown.length - 6;
  return `Draws: ${shown.slice(0, 6).join(" · ")}${rest > 0 ? ` +${rest}` : ""}`;
}

function LayoutSection({ roll, onSelectBlock, dispatch }: DesignPanelProps) {
  const layout = roll.layout;
  const set = (patch: Partial<RollLayout>) => dispatch({ type: "setLayout", patch });
  const spacing = roll.blocks.filter(
    (b) => b.spaceBefore !== undefined && (b.card === undefined || b.card.withBefore === true),
  );
  const headings = roll.blocks.filter((b) => b.heading.trim() !== "" && b.showHeading !== undefined);
  const align = layout.pairAlign ?? "gutter";
  return (
    <CollapsibleSection title="Layout" defaultOpen={false}>
      <LayoutNumber
        label="Gutter"
        hint="Space between roles and names."
        value={layout.gutterGap}
        diagram={<LayoutDiagram region="gutter" />}
        onChange={(v) => set({ gutterGap: Math.max(0, v) })}
      />
      <LayoutNumber
        label="Section spacing"
        hint="Space above each section."
        step={10}
        value={layout.sectionGap}
        diagram={<LayoutDiagram region="section" />}
        onChange={(v) => set({ sectionGap: Math.max(0, v) })}
      />
      {layout.headingAbove !== undefined && (
        <LayoutNumber
          label="Above heading"
          hint="Space above a section that shows its heading. Section spacing is the space above one that does not."
          step={10}
          value={layout.headingAbove}
          onChange={(v) => set({ headingAbove: Math.max(0, v) })}
        />
      )}
      <LayoutNumber
        label="Under heading"
        hint="Space under each heading."
        step={10}
        value={layout.headingGap ?? 0}
        diagram={<LayoutDiagram region="heading" />}
        onChange={(v) => set({ headingGap: Math.max(0, v) })}
      />
      <LayoutNumber
        label="Line spacing"
        hint="Space between credits."
        value={layout.blockGap}
        diagram={<LayoutDiagram region="line" />}
        onChange={(v) => set({ blockGap: Math.max(0, v) })}
      />
      <LayoutNumber
        label="Column spacing"
        hint="How far apart columns sit, in percent. 100 fills the frame."
        min={30}
        max={100}
        value={layout.colSpacing ?? 100}
        onChange={(v) => set({ colSpacing: Math.min(100, Math.max(30, Math.round(v))) })}
      />
      <LabeledField
        label="Role alignment"
        hint="How roles line up against names."
        diagram={<LayoutDiagram region="align" />}
      >
        <SelectField
          label="Role alignment"
          value={align}
          options={[
            { value: "gutter", label: "Ragged" },
            { value: "left", label: "Flush left" },
            { value: "justified", label: "Justified" },
          ]}
          onChange={(v) => set({ pairAlign: v as RollLayout["pairAlign"] })}
        />
      </LabeledField>
      {align === "justified" && (
        <LayoutNumber
          label="Pair margin"
          hint="Distance from each edge, as % of frame width."
          min={5}
          max={40}
          value={layout.pairMargin ?? 20}
          onChange={(v) => set({ pairMargin: Math.min(40, Math.max(5, v)) })}
        />
      )}
      <LabeledField label="Leader" hint="Dots between a role and its name." diagram={<LayoutDiagram region="leader" />}>
        <SelectField
          label="Leader"
          value={layout.pairLeader ?? "none"}
          options={[
            { value: "none", label: "None" },
            { value: "dots", label: "Dots" },
          ]}
          onChange={(v) => set({ pairLeader: v as RollLayout["pairLeader"] })}
        />
      </LabeledField>
      {layout.pairLeader === "dots" && align === "gutter" && (
        <p className="panel-note">
          Dots usually read better with the role column flush left. Ragged roles make every leader a different length.
        </p>
      )}
      <LabeledField label="Column text" hint="How credits sit in multi-column sections.">
        <SelectField
          label="Column text"
          value={layout.gridAlign ?? "center"}
          options={[
            { value: "center", label: "Centered" },
            { value: "left", label: "Flush left" },
          ]}
          onChange={(v) => set({ gridAlign: v as RollLayout["gridAlign"] })}
        />
      </LabeledField>
      <LabeledField label="Card position" hint="Where cards sit in the frame.">
        <SelectField
          label="Card position"
          value={layout.cardAnchor ?? "center"}
          options={[
            { value: "center", label: "Centered" },
            { value: "bottom", label: "Bottom" },
          ]}
          onChange={(v) => set({ cardAnchor: v as RollLayout["cardAnchor"] })}
        />
      </LabeledField>
      <LabeledField label="Section headings" hint="Which section headings are drawn.">
        <SelectField
          label="Section headings"
          value={String(layout.showHeadings ?? true)}
          options={[
            { value: "true", label: "Every section" },
            { value: "groups", label: "Except departments" },
            { value: "false", label: "None" },
          ]}
          onChange={(v) => set({ showHeadings: v === "true" ? true : v === "false" ? false : "groups" })}
        />
      </LabeledField>
      {layout.showHeadings === "groups" && <p className="panel-note">{drawnHeadings(roll)}</p>}
      {spacing.length > 0 && (
        <div className="overrides">
          <div className="overrides-head">
            <span>{plural(spacing.length, "section")} set their own spacing</span>
          </div>
          {spacing.map((b) => (
            <div key={b.id} className="override-entry">
              <button
                type="button"
                className="override-main"
                title="Select this section"
                onClick={() => onSelectBlock(b.id)}
              >
                <span className="override-label">{blockLabel(b)}</span>
                <span className="override-pins">Spacing {b.spaceBefore}</span>
                {b.spaceBefore === layout.sectionGap && (
                  <span className="override-same" title="Changing Section spacing won’t move this section.">
                    matches global
                  </span>
                )}
              </button>
              <button
                type="button"
                className="ovr-clear"
                title="Use the global spacing for this section"
                onClick={() => dispatch({ type: "setBlockMeta", id: b.id, patch: { spaceBefore: undefined } })}
              >
                ↺
              </button>
            </div>
          ))}
        </div>
      )}
      {headings.length > 0 && (
        <div className="overrides">
          <div className="overrides-head">
            <span>{plural(headings.length, "section")} set their own heading</span>
            <button type="button" className="btn-quiet" onClick={() => dispatch({ type: "clearHeadingOverrides" })}>
              Use this everywhere
            </button>
          </div>
          {headings.map((b) => (
            <div key={b.id} className="override-entry">
              <button
                type="button"
                className="override-main"
                title="Select this section"
                onClick={() => onSelectBlock(b.id)}
              >
                <span className="override-label">{blockLabel(b)}</span>
                <span className="override-pins">{b.showHeading ? "Shown" : "Hidden"}</span>
              </button>
              <button
                type="button"
                className="ovr-clear"
                title="Follow the switch above for this section"
                onClick={() => dispatch({ type: "setBlockMeta", id: b.id, patch: { showHeading: undefined } })}
              >
                ↺
              </button>
            </div>
          ))}
        </div>
      )}
    </CollapsibleSection>
  );
}

function BackgroundSection({ roll, dispatch }: DesignPanelProps) {
  const bg = roll.config.background;
  return (
    <CollapsibleSection title="Background" defaultOpen={false}>
      <label className="check panel-check">
        <input
          type="checkbox"
          checked={bg === null}
          onChange={(e) => dispatch({ type: "setConfig", patch: { background: e.target.checked ? null : "#000000" } })}
        />{" "}
        Transparent
      </label>
      {bg !== null ? (
        <LabeledField label="Color">
          <ColorRow
            label="Background color"
            value={bg}
            onChange={(c) => dispatch({ type: "setConfig", patch: { background: c } })}
          />
        </LabeledField>
      ) : (
        <p className="panel-note">
          Exports an alpha matte to composite over footage. ProRes 4444, ProRes 4444 XQ, PNG, TIFF and EXR carry the
          alpha. The H.264 review file is flattened over black.
        </p>
      )}
    </CollapsibleSection>
  );
}

function TemplateSection({ roll, dispatch }: DesignPanelProps) {
  const [list, setList] = useState<StyleTemplate[] | null>(null);
  useEffect(() => {
    let live = true;
    void styleTemplates.listStyleTemplates().then((l) => live && setList(l));
    return () => {
      live = false;
    };
  }, []);
  return (
    <CollapsibleSection title="Template" defaultOpen={false} note={templateChoice(roll, list ?? []).label}>
      <StyleTemplatePanel roll={roll} dispatch={dispatch} list={list ?? []} setList={setList} />
    </CollapsibleSection>
  );
}

export function DesignPanel(props: DesignPanelProps) {
  return (
    <div className="design-panel style-panel">
      <div className="design-label">Global Styles</div>
      <TextSection {...props} />
      <LayoutSection {...props} />
      <BackgroundSection {...props} />
      <TemplateSection {...props} />
    </div>
  );
}
