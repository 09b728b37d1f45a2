// The text style editor shared by the global styles and a section's own type:
// font, weight, style, size, leading, tracking, case, colour and the edge
// effects, with the section type panel and its slot style picker.
import { useEffect, useState, type ReactNode } from "react";
import type { RollAction } from "../../edit/actionTypes";
import {
  defaultTextStyle,
  type Block,
  type Roll,
  type StyleSheet,
  type TextStyle,
  type TextStyleProperty,
} from "../../model/roll";
import { resolveSlotStyle, resolveTextStyle, slotStyleKey, styleSlotsFor, type StyleSlot } from "../../model/styles";
import { ensureFontFamily } from "../../render/fonts";
import { useMissingFonts, useSystemFonts } from "../../render/useFonts";
import { CaseToggle, caseReadout, type CaseValue } from "../../ui/CaseToggle";
import { CollapsibleSection } from "../../ui/CollapsibleSection";
import { ColorRow, LabeledField, SelectField } from "../../ui/fields";
import { FontPicker } from "../../ui/FontPicker";
import { NumberField } from "../../ui/NumberField";
import { blurWarns, deleteStyleQuestion, rangeFromText, styleUseCount, typeHint, withPin } from "./panelModel";

export const weights: readonly [number, string][] = [
  [100, "Thin"],
  [200, "Extra Light"],
  [300, "Light"],
  [400, "Regular"],
  [500, "Medium"],
  [600, "Semibold"],
  [700, "Bold"],
  [800, "Extra Bold"],
  [900, "Black"],
];

const broadcastWhite = { value: "#ebebeb", label: "Broadcast white" };

export interface TextStyleEditorProps {
  style: TextStyle;
  onChange: (patch: Partial<TextStyle>) => void;
  /** "global": numbered weights; "section": pins over `global`. */
  mode: "global" | "section";
  /** The style the section's pins lay over; section mode only. */
  global?: TextStyle;
  /** Fields with a "↺": own fields of a slot style, or a section's pins. */
  resettable?: readonly TextStyleProperty[];
  onReset?: (fields: TextStyleProperty[]) => void;
  resetTitle?: string;
  idPrefix: string;
}

function Reset({ fields, props }: { fields: TextStyleProperty[]; props: TextStyleEditorProps }) {
  const own = fields.filter((f) => props.resettable?.includes(f));
  if (!props.onReset || own.length === 0) return null;
  return (
    <button type="button" className="ovr-clear" title={props.resetTitle} onClick={() => props.onReset!(own)}>
      ↺
    </button>
  );
}

function RangeField({
  label,
  hint,
  value,
  min,
  max,
  unit,
  onChange,
  readout,
  children,
}: {
  label: string;
  hint?: string;
  value: number;
  min: number;
  max: number;
  unit?: string;
  onChange: (v: number) => void;
  readout?: string;
  children?: ReactNode;
}) {
  return (
    <LabeledField label={label} hint={hint}>
      <div className="with-readout">
        <input
          type="range"
          className="range"
          aria-label={label}
          min={min}
          max={max}
          step={1}
          value={value}
          onChange={(e) => onChange(Number(e.target.value))}
        />
        <input
          className="ti num-sm"
          aria-label={`${label} value`}
          value={value}
          onChange={(e) => onChange(rangeFromText(e.target.value, min, max))}
        />
        {unit && <span className="val-readout">{unit}</span>}
        {readout && <span className="val-readout inherit">{readout}</span>}
      </div>
      {children}
    </LabeledField>
  );
}

function EdgeEffects(props: TextStyleEditorProps) {
  const { style, onChange, mode, global } = props;
  const globalStroke = mode === "section" && (global?.strokeWidth ?? 0) > 0;
  const globalShadow = mode === "section" && !!global?.shadowColor;
  const stroked = (style.strokeWidth ?? 0) > 0;
  const shadowed = !!style.shadowColor;
  const strokeFields: TextStyleProperty[] = ["strokeWidth", "strokeColor"];
  const shadowFields: TextStyleProperty[] = [
    "shadowColor",
    "shadowOpacity",
    "shadowAngle",
    "shadowDistance",
    "shadowBlur",
  ];
  const clear = (fields: TextStyleProperty[]) =>
    Object.fromEntries(fields.map((f) => [f, undefined])) as Partial<TextStyle>;
  const setStroke = (on: boolean) => {
    if (on)
      onChange(globalStroke ? clear(strokeFields) : { strokeWidth: 3, strokeColor: style.strokeColor || "#000000" });
    else onChange(globalStroke ? { strokeWidth: 0 } : clear(strokeFields));
  };
  const setShadow = (on: boolean) => {
    if (on) {
      onChange(
        globalShadow
          ? clear(shadowFields)
          : {
              shadowColor: style.shadowColor || "#000000",
              shadowOpacity: 75,
              shadowAngle: 135,
              shadowDistance: 7,
              shadowBlur: 16,
            },
      );
    } else onChange(globalShadow ? { shadowColor: "" } : clear(shadowFields));
  };
  const blur = style.shadowBlur ?? 16;
  return (
    <div className="edge-effects">
      <div className="field-head">
        <label className="check" title="A line around the letters. Easier to read over picture than a shadow is.">
          <input type="checkbox" checked={stroked} onChange={(e) => setStroke(e.target.checked)} /> Outline
        </label>
        <span className="field-reset">
          <Reset fields={strokeFields} props={props} />
        </span>
      </div>
      {stroked && (
        <div className="edge-body">
          <LabeledField label="Color">
            <ColorRow
              label="Outline color"
              value={style.strokeColor || "#000000"}
              onChange={(v) => onChange({ strokeColor: v })}
            />
          </LabeledField>
          <RangeField
            label="Width"
            value={style.strokeWidth ?? 0}
            min={0}
            max={24}
            onChange={(v) => (v === 0 ? setStroke(false) : onChange({ strokeWidth: v }))}
          />
        </div>
      )}
      <div className="field-head">
        <label
          className="check"
          title="A soft shadow behind the letters. For a glow instead, set Distance to 0 and raise Blur."
        >
          <input type="checkbox" checked={shadowed} onChange={(e) => setShadow(e.target.checked)} /> Shadow
        </label>
        <span className="field-reset">
          <Reset fields={shadowFields} props={props} />
        </span>
      </div>
      {shadowed && (
        <div className="edge-body">
          <LabeledField label="Color">
            <ColorRow
              label="Shadow color"
              value={style.shadowColor || "#000000"}
              onChange={(v) => onChange({ shadowColor: v })}
            />
          </LabeledField>
          <RangeField
            label="Opacity"
            value={style.shadowOpacity ?? 75}
            min={0}
            max={100}
            unit="%"
            onChange={(v) => onChange({ shadowOpacity: v })}
          />
          <RangeField
            label="Angle"
            hint="Where the light comes from. Same as Premiere and Photoshop."
            value={style.shadowAngle ?? 135}
            min={0}
            max={359}
            unit="°"
            onChange={(v) => onChange({ shadowAngle: v })}
          />
          <RangeField
            label="Distance"
            hint="How far the shadow falls. 0 plus Blur makes a glow."
            value={style.shadowDistance ?? 7}
            min={0}
            max={60}
            readout={(style.shadowDistance ?? 7) === 0 ? "glow" : undefined}
            onChange={(v) => onChange({ shadowDistance: v })}
          />
          <RangeField
            label="Blur"
            hint="How soft the shadow is. 0 is a hard edge."
            value={blur}
            min={0}
            max={80}
            onChange={(v) => onChange({ shadowBlur: v })}
          >
            {blurWarns(blur) && (
              <p className="panel-warn" role="note">
                Blurs this soft are slow to draw. The preview stutters and the export takes much longer. 32 or less
                stays smooth.
              </p>
            )}
          </RangeField>
        </div>
      )}
    </div>
  );
}

export function TextStyleEditor(props: TextStyleEditorProps) {
  const { style, onChange, mode, idPrefix } = props;
  const fonts = useSystemFonts();
  const missing = useMissingFonts();
  const family = style.fontFamily ?? "";
  useEffect(() => {
    if (family.trim() !== "") void ensureFontFamily(family);
  }, [family, missing]);
  const single = family.trim() !== "" && !family.includes(",");
  const dim = (f: TextStyleProperty) =>
    mode === "section" && !props.resettable?.includes(f) ? "ovr-inherit" : undefined;
  const numeric = (f: "fontSize" | "leading" | "tracking") => ({
    value: style[f],
    onChange: (v: number) => onChange({ [f]: v }),
    onClear: mode === "section" ? () => onChange({ [f]: undefined }) : undefined,
    className: dim(f),
    label: `${idPrefix} ${f === "fontSize" ? "size" : f}`,
  });
  const hint = typeHint(style.weight, style.fontSize);
  return (
    <div className="style-editor">
      <LabeledField label="Font" reset={<Reset fields={["fontFamily"]} props={props} />}>
        <div className={dim("fontFamily")}>
          <FontPicker
            value={family}
            fonts={fonts}
            onChange={(f) => onChange({ fontFamily: f })}
            label={`${idPrefix} font`}
          />
        </div>
        {single && missing.has(family.trim()) && <p className="panel-note">Not installed. Drawn in a fallback font.</p>}
      </LabeledField>
      <LabeledField label="Weight" reset={<Reset fields={["weight"]} props={props} />}>
        <div className={dim("weight")}>
          <SelectField
            label={`${idPrefix} weight`}
            value={style.weight}
            options={weights.map(([w, n]) => ({ value: w, label: mode === "global" ? `${w} ${n}` : n }))}
            onChange={(w) => onChange({ weight: w })}
          />
        </div>
      </LabeledField>
      <LabeledField label="Style" reset={<Reset fields={["italic", "underline"]} props={props} />}>
        <div className="check-row">
          <label className={`check ${dim("italic") ?? ""}`}>
            <input type="checkbox" checked={!!style.italic} onChange={(e) => onChange({ italic: e.target.checked })} />{" "}
            Italic
          </label>
          <label className={`check ${dim("underline") ?? ""}`}>
            <input
              type="checkbox"
              checked={!!style.underline}
              onChange={(e) => onChange({ underline: e.target.checked })}
            />{" "}
            Underline
          </label>
        </div>
      </LabeledField>
      <div className="field-pair">
        <LabeledField
          label="Size"
          hint="In 4K pixels. Scales to any resolution."
          reset={<Reset fields={["fontSize"]} props={props} />}
        >
          <NumberField {...numeric("fontSize")} min={4} max={2160} />
        </LabeledField>
        <LabeledField
          label="Leading"
          hint="Line height, as a multiple of the size."
          reset={<Reset fields={["leading"]} props={props} />}
        >
          <NumberField {...numeric("leading")} min={0.5} step={0.05} />
        </LabeledField>
        <LabeledField
          label="Tracking"
          hint="Letter spacing, in thousandths of the size."
          reset={<Reset fields={["tracking"]} props={props} />}
        >
          <NumberField {...numeric("tracking")} step={5} />
        </LabeledField>
      </div>
      <LabeledField
        label="Case"
        hint="Changes how text is drawn, not what is typed."
        reset={<Reset fields={["textCase"]} props={props} />}
      >
        <div className="with-readout">
          <CaseToggle
            value={style.textCase as CaseValue}
            inherited={!!dim("textCase")}
            onChange={(c) => onChange({ textCase: c as TextStyle["textCase"] })}
          />
          <span className="val-readout">{caseReadout(style.textCase as CaseValue)}</span>
        </div>
      </LabeledField>
      <LabeledField label="Color" reset={<Reset fields={["color"]} props={props} />}>
        <div className={dim("color")}>
          <ColorRow
            label={`${idPrefix} color`}
            value={style.color}
            preset={broadcastWhite}
            onChange={(c) => onChange({ color: c })}
          />
        </div>
      </LabeledField>
      <EdgeEffects {...props} />
      {hint && <p className="panel-note">{hint}</p>}
    </div>
  );
}

// ---------------------------------------------------------------- a section's own type

function slotLabel(block: Block, slot: StyleSlot): string {
  if (slot.id === "heading") return "Heading";
  if (slot.id === "role") return "Roles";
  if (slot.id === "details") return "Song details";
  return block.type === "card"
    ? "Card style"
    : block.type === "text"
      ? "Text"
      : block.type === "song"
        ? "Song title"
        : "Names";
}

function styleName(roll: Roll, key: string, builtinLabel: string): string {
  return roll.styleNames?.[key] ?? builtinLabel;
}

export function SlotStylePicker({
  roll,
  block,
  slot,
  dispatch,
}: {
  roll: Roll;
  block: Block;
  slot: StyleSlot;
  dispatch: (a: RollAction) => void;
}) {
  const used = block[slot.refField];
  const custom = (roll.styleOrder ?? []).filter((k) => roll.styles[k]);
  const [renaming, setRenaming] = useState(false);
  const [asking, setAsking] = useState(false);
  const [pendingName, setPendingName] = useState(false);
  const usedName = used ? styleName(roll, used, used) : "";
  const label = slotLabel(block, slot);
  useEffect(() => {
    if (pendingName && used) {
      setRenaming(true);
      setPendingName(false);
    }
  }, [pendingName, used]);
  const choose = (v: string) => {
    if (v === "__new") {
      const heading = block.heading.trim();
      dispatch({
        type: "addStyle",
        label: heading ? `${heading} ${label.toLowerCase()}` : `${label} style`,
        from: resolveSlotStyle(roll.styles, { ...block, [slot.overrideField]: undefined }, slot),
        assign: { blockId: block.id, slot: slot.id },
      });
      setPendingName(true);
    } else if (v === "__rename") setRenaming(true);
    else if (v === "__delete") setAsking(true);
    else
      dispatch({
        type: "assignStyle",
        blockId: block.id,
        slot: slot.id,
        key: v === "__builtin" ? (undefined as unknown as string) : v,
      });
  };
  const commitName = (text: string) => {
    setRenaming(false);
    const name = text.trim();
    if (used && name !== "" && name !== usedName) dispatch({ type: "renameStyle", key: used, label: name });
  };
  return (
    <div className="slot-picker">
      <LabeledField label="Uses">
        <select
          className="ti"
          aria-label={`${label} uses`}
          value={used && roll.styles[used] ? used : "__builtin"}
          onChange={(e) => choose(e.target.value)}
        >
          <option value="__builtin">
            {slot.key === "name"
              ? "Names"
              : slot.key === "role"
                ? "Roles"
                : slot.key === "heading"
                  ? "Section heading"
                  : label}
          </option>
          {custom.length > 0 && (
            <optgroup label="Custom">
              {custom.map((k) => (
                <option key={k} value={k}>
                  {styleName(roll, k, k)}
                </option>
              ))}
            </optgroup>
          )}
          <option disabled>──────────</option>
          <option value="__new">Create a custom style</option>
          {used && roll.styles[used] && <option value="__rename">Rename “{usedName}”</option>}
          {used && roll.styles[used] && <option value="__delete">Delete “{usedName}”</option>}
        </select>
      </LabeledField>
      {renaming && (
        <input
          className="ti"
          autoFocus
          spellCheck={false}
          placeholder="Style name"
          defaultValue={usedName}
          onKeyDown={(e) => {
            e.stopPropagation();
            if (e.key === "Enter") commitName(e.currentTarget.value);
            else if (e.key === "Escape") setRenaming(false);
          }}
          onBlur={(e) => renaming && commitName(e.currentTarget.value)}
        />
      )}
      {asking && used && (
        <div className="confirm-box" role="alertdialog">
          <p>{deleteStyleQuestion(usedName, styleUseCount(roll, used))}</p>
          <div className="confirm-actions">
            <button type="button" className="btn-ghost" onClick={() => setAsking(false)}>
              Cancel
            </button>
            <button
              type="button"
              className="btn-primary"
              onClick={() => {
                setAsking(false);
                dispatch({ type: "deleteStyle", key: used });
              }}
            >
              Delete
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

export function SectionTypePanel({
  roll,
  block,
  styles,
  dispatch,
}: {
  roll: Roll;
  block: Block;
  styles: StyleSheet;
  dispatch: (a: RollAction) => void;
}) {
  return (
    <>
      {styleSlotsFor(block.type).map((slot) => {
        const key = slotStyleKey(block, slot);
        const global = resolveTextStyle(styles, { style: key });
        const base = styles[key] ?? styles.name ?? defaultTextStyle;
        const override = block[slot.overrideField];
        const resolved = { ...global, ...override } as TextStyle;
        const pins = Object.keys(override ?? {}) as TextStyleProperty[];
        const change = (patch: Partial<TextStyle>) =>
          dispatch({
            type: "setBlockMeta",
            id: block.id,
            patch: { [slot.overrideField]: withPin(override, base, patch) },
          });
        const name =
          roll.styleNames?.[key] ??
          (key === "name"
            ? "Names"
            : key === "role"
              ? "Roles"
              : key === "heading"
                ? "Section heading"
                : slotLabel(block, slot));
        return (
          <CollapsibleSection
            key={slot.id}
            title={slotLabel(block, slot)}
            scope={block.id}
            defaultOpen={false}
            note={
              <>
                {name}
                {pins.length > 0 && (
                  <>
                    {" "}
                    · <b>{pins.length} pinned</b>
                  </>
                )}
              </>
            }
          >
            <SlotStylePicker roll={roll} block={block} slot={slot} dispatch={dispatch} />
            <TextStyleEditor
              idPrefix={`${slotLabel(block, slot)}`}
              style={resolved}
              global={base}
              mode="section"
              resettable={pins}
              resetTitle="Reset to global"
              onReset={(fields) => change(Object.fromEntries(fields.map((f) => [f, undefined])))}
              onChange={change}
            />
          </CollapsibleSection>
        );
      })}
    </>
  );
}
