// What an open section of the outline shows: its Credits (Photos, Logos) tab
// with the heading, rows, card or text fields and the logo editors, and its
// Format tab with the section's own layout, card play and type. Every field
// writes through an action at once; blank or reset returns to the production.
import { createContext, memo, useContext, useState, useSyncExternalStore, type ReactNode } from "react";
import type { RollAction } from "../../edit/actionTypes";
import { cardSettingsFor } from "../../model/cards";
import { isHeadingShown } from "../../model/labels";
import {
  contdModeLabels,
  isPictureBlock,
  type Block,
  type CardSettings,
  type ContdMode,
  type Roll,
  type SeparatorKind,
} from "../../model/roll";
import { CollapsibleSection } from "../../ui/CollapsibleSection";
import { LabeledField, SelectField } from "../../ui/fields";
import { NumberField } from "../../ui/NumberField";
import { BlockBody } from "./blockBody";
import type { CardPages } from "../derived";
import { LogoGridEditor, PhotoEditor } from "./logoEditors";
import {
  blockColSpacing,
  columnsFromText,
  columnsOf,
  headingSource,
  layoutNoteParts,
  ownSettingsCount,
  ownSettingsTitle,
  productionSpaceBefore,
  rangeFromText,
  songLineGapDefault,
} from "../panels/panelModel";
import { RowsEditor, type RowsContext } from "./rowsEditor";
import { SectionTypePanel } from "../panels/styleEditors";
import "../panels/panels.css";

export type SectionTab = "credits" | "format";

// The open tab of each section, kept while the editor runs.
const openTabs = new Map<string, SectionTab>();

export interface SectionPanelProps {
  roll: Roll;
  block: Block;
  pages?: CardPages;
  rows: RowsContext;
  dispatch: (a: RollAction) => void;
  tab: SectionTab;
  setTab: (tab: SectionTab) => void;
}

function creditsTabLabel(block: Block): string {
  if (block.type !== "logo") return "Credits";
  return isPictureBlock(block) ? "Photos" : "Logos";
}

function Reset({ title, onClick }: { title: string; onClick: () => void }) {
  return (
    <button type="button" className="ovr-clear" title={title} onClick={onClick}>
      ↺
    </button>
  );
}

/** A figure the section may set for itself: its own value, else the production's with where it comes from. */
function OwnNumber({
  label,
  hint,
  own,
  production,
  source,
  step,
  onSet,
}: {
  label: string;
  hint: string;
  own: number | undefined;
  production: number;
  source: string;
  step: number;
  onSet: (v: number | undefined) => void;
}) {
  const pinned = own !== undefined && own !== null;
  return (
    <LabeledField
      label={label}
      hint={hint}
      reset={
        pinned ? (
          <Reset title="Use the production's figure for this section again" onClick={() => onSet(undefined)} />
        ) : (
          <span className="val-readout inherit">{source}</span>
        )
      }
    >
      <NumberField
        label={label}
        value={pinned ? own : production}
        min={0}
        step={step}
        className={pinned ? undefined : "ovr-inherit"}
        onChange={(v) => onSet(Math.max(0, v))}
        onClear={() => onSet(undefined)}
      />
    </LabeledField>
  );
}

function Check({
  label,
  title,
  checked,
  disabled,
  onChange,
}: {
  label: string;
  title?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <label className="check panel-check" title={title}>
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />{" "}
      {label}
    </label>
  );
}

const separators: { value: SeparatorKind; label: string }[] = [
  { value: "bullet", label: "•  Bullet" },
  { value: "dot", label: "·  Dot" },
  { value: "comma", label: ",  Comma" },
  { value: "slash", label: "/  Slash" },
];

function LayoutFields({ roll, block, dispatch }: { roll: Roll; block: Block; dispatch: (a: RollAction) => void }) {
  const layout = roll.layout;
  const list = (patch: Record<string, unknown>) => dispatch({ type: "setListLayout", id: block.id, patch });
  const meta = (patch: Record<string, unknown>) => dispatch({ type: "setBlockMeta", id: block.id, patch });
  const isCard = block.card !== undefined;
  const rowsType = block.type === "pairs" || block.type === "names" || block.type === "song";
  const inline = (block.type === "pairs" || block.type === "names") && block.inline !== undefined;
  const joined = block.type === "pairs" && block.byCredit === true;
  const out: ReactNode[] = [];
  if (block.type !== "card") {
    out.push(
      <OwnNumber
        key="sb"
        label="Space before"
        hint="Space above this section only."
        own={block.spaceBefore}
        step={10}
        source="global"
        production={productionSpaceBefore(layout, isHeadingShown(block, layout))}
        onSet={(v) => meta({ spaceBefore: v })}
      />,
    );
  }
  if (rowsType) {
    const song = block.type === "song";
    out.push(
      <OwnNumber
        key="lg"
        label="Line spacing"
        step={5}
        own={block.lineGap}
        hint={song ? "Space between songs in this section only." : "Space between credits in this section only."}
        production={song ? songLineGapDefault : layout.blockGap}
        source={song ? "default" : "global"}
        onSet={(v) => meta({ lineGap: v })}
      />,
      <LabeledField key="cols" label="Columns">
        <input
          className="ti num-sm"
          aria-label="Columns"
          inputMode="numeric"
          disabled={inline || joined}
          value={columnsOf(block)}
          onChange={(e) => list({ columns: columnsFromText(e.target.value) })}
        />
      </LabeledField>,
    );
  }
  if (block.type === "names") {
    out.push(
      <Check
        key="inl"
        label="Names on one line"
        title="Flow the names along a line, wrapped"
        checked={block.inline !== undefined}
        onChange={(on) => list({ inline: on ? "stacked" : undefined })}
      />,
    );
  }
  if (block.type === "pairs") {
    if (!inline) {
      out.push(
        <Check
          key="join"
          label="Join shared titles"
          title="One name: a pair. Up to four: the names run together after the title. More: a grid under the title."
          checked={joined}
          onChange={(on) => list({ byCredit: on ? true : undefined })}
        />,
      );
    }
    out.push(
      <Check
        key="inl"
        label="Names on one line"
        title="Set each title over its names on one wrapped line"
        checked={inline}
        onChange={(on) => list({ inline: on ? "stacked" : undefined })}
      />,
    );
    if (inline) {
      out.push(
        <LabeledField key="titles" label="Titles">
          <SelectField
            label="Titles"
            value={block.inline ?? "stacked"}
            options={[
              { value: "stacked", label: "Stacked" },
              { value: "runin", label: "Run-in" },
            ]}
            onChange={(v) => list({ inline: v })}
          />
        </LabeledField>,
      );
    }
    if (joined && !inline) {
      const def = isCard ? "grid" : "paragraph";
      out.push(
        <LabeledField key="lists" label="Long lists">
          <SelectField
            label="Long lists"
            value={block.lists ?? def}
            options={[
              { value: "paragraph", label: "Paragraph" },
              { value: "grid", label: "Columns" },
            ]}
            onChange={(v) => list({ lists: v === def ? undefined : v })}
          />
        </LabeledField>,
      );
    }
    if (inline || joined) {
      const def: SeparatorKind = block.inline === "runin" ? "comma" : "bullet";
      out.push(
        <LabeledField key="sep" label="Separator">
          <SelectField
            label="Separator"
            value={block.separator ?? def}
            options={separators}
            onChange={(v) => list({ separator: v })}
          />
        </LabeledField>,
      );
    }
  }
  if (block.type === "names" && inline) {
    out.push(
      <LabeledField key="sep" label="Separator">
        <SelectField
          label="Separator"
          value={block.separator ?? "bullet"}
          options={separators}
          onChange={(v) => list({ separator: v })}
        />
      </LabeledField>,
    );
  }
  if (block.type === "song") {
    out.push(
      <Check
        key="pub"
        label="Publishers"
        title="Print each song's Published by line"
        checked={block.showPublishers !== false}
        onChange={(on) => list({ showPublishers: on ? undefined : false })}
      />,
    );
  }
  if (rowsType && columnsOf(block) > 1 && !inline && !joined) {
    const v = blockColSpacing(block, layout);
    out.push(
      <LabeledField
        key="cs"
        label="Column spacing"
        hint="How far apart columns sit. 100% fills the frame."
        reset={
          block.colSpacing !== undefined ? (
            <Reset
              title="Use the production's figure for this section again"
              onClick={() => list({ colSpacing: undefined })}
            />
          ) : undefined
        }
      >
        <div className="with-readout">
          <input
            type="range"
            className="range"
            aria-label="Column spacing"
            min={30}
            max={100}
            value={v}
            onChange={(e) => list({ colSpacing: Number(e.target.value) })}
          />
          <input
            className="ti num-sm"
            aria-label="Column spacing value"
            value={v}
            onChange={(e) => list({ colSpacing: rangeFromText(e.target.value, 30, 100) })}
          />
          <span className="val-readout">%</span>
        </div>
      </LabeledField>,
    );
  }
  if (block.type === "card" || block.type === "text") {
    const own = block.boxWidth;
    const shown = own ?? 80;
    out.push(
      <LabeledField
        key="tw"
        label="Text width"
        hint="How wide text runs before it wraps."
        reset={
          own !== undefined ? (
            <Reset
              title="Derive the measure from the type size again"
              onClick={() => dispatch({ type: "setBoxWidth", id: block.id })}
            />
          ) : (
            <span className="val-readout inherit">auto</span>
          )
        }
      >
        <div className="with-readout">
          <input
            type="range"
            className="range"
            aria-label="Text width"
            min={10}
            max={100}
            value={shown}
            onChange={(e) => dispatch({ type: "setBoxWidth", id: block.id, pct: Number(e.target.value) })}
          />
          <input
            className="ti num-sm"
            aria-label="Text width value"
            value={shown}
            onChange={(e) =>
              dispatch({ type: "setBoxWidth", id: block.id, pct: rangeFromText(e.target.value, 10, 100) })
            }
          />
        </div>
      </LabeledField>,
    );
  }
  return <>{out}</>;
}

const timingFields: { key: keyof CardSettings; label: string }[] = [
  { key: "gapBefore", label: "Black before" },
  { key: "fadeIn", label: "Fade in" },
  { key: "hold", label: "Hold" },
  { key: "fadeOut", label: "Fade out" },
  { key: "gap", label: "Black after" },
];

export function CardTimings({
  roll,
  card,
  onPatch,
}: {
  roll: Roll;
  card: Partial<CardSettings>;
  onPatch: (patch: Partial<CardSettings>, step?: boolean) => void;
}) {
  const resolved = cardSettingsFor(roll, { card });
  const pinned = timingFields.filter((f) => card[f.key] !== undefined);
  return (
    <div className="card-timings">
      {timingFields.map(({ key, label }) => {
        const own = card[key] !== undefined;
        return (
          <LabeledField
            key={key}
            label={label}
            reset={
              own ? (
                <Reset
                  title="Follow the production's card default for this again"
                  onClick={() => onPatch({ [key]: undefined }, true)}
                />
              ) : (
                <span className="val-readout inherit">default</span>
              )
            }
          >
            <div
              className="with-readout"
              title="Seconds. A dim figure is following the production's card defaults; type in it to pin this card to its own."
            >
              <NumberField
                label={label}
                value={resolved[key] as number}
                min={0}
                step={0.1}
                className={own ? undefined : "ovr-inherit"}
                onChange={(v) => onPatch({ [key]: Math.max(0, v) })}
                onClear={() => onPatch({ [key]: undefined })}
              />
              <span className="val-readout">s</span>
            </div>
          </LabeledField>
        );
      })}
      {pinned.length > 0 && (
        <button
          type="button"
          className="btn-quiet"
          title="Follow the production's card defaults again"
          onClick={() => onPatch(Object.fromEntries(timingFields.map((f) => [f.key, undefined])), true)}
        >
          Follow the production again
        </button>
      )}
    </div>
  );
}

function CardOptions({
  roll,
  block,
  pages,
  dispatch,
}: {
  roll: Roll;
  block: Block;
  pages?: CardPages;
  dispatch: (a: RollAction) => void;
}) {
  if (block.card === undefined) return <p className="panel-note">This section scrolls with the roll.</p>;
  const card = block.card;
  const patch = (p: Partial<CardSettings>, step?: boolean) => {
    const next: Record<string, unknown> = { ...card, ...p };
    for (const [k, v] of Object.entries(next)) if (v === undefined) delete next[k];
    dispatch({ type: "setBlockMeta", id: block.id, patch: { card: next }, ...(step ? { step: true } : {}) });
  };
  const resolved = cardSettingsFor(roll, block);
  return (
    <div className="card-options">
      <Check
        label="Same card as the one before"
        title="Show this section on the same card as the one before it, with that card's timing."
        checked={card.withBefore === true}
        onChange={(on) => patch({ withBefore: on ? true : undefined }, true)}
      />
      {card.withBefore ? (
        <p className="panel-note">Plays with the card before it, on that card's timing.</p>
      ) : (
        <CardTimings roll={roll} card={card} onPatch={patch} />
      )}
      <Check
        label="Split long sections"
        title="A card is static. Anything taller than the frame is simply cut off. This plays the section as however many cards it needs instead."
        checked={resolved.paginate}
        onChange={(on) => patch({ paginate: on })}
      />
      {resolved.paginate && (
        <LabeledField
          label="Most per card"
          hint="Most credits on one card. 0 fits as many as possible."
          reset={
            card.maxPerCard !== undefined ? (
              <Reset title="Put as many on each card as will fit" onClick={() => patch({ maxPerCard: undefined })} />
            ) : resolved.maxPerCard === 0 ? (
              <span className="val-readout inherit">all that fit</span>
            ) : undefined
          }
        >
          <NumberField
            label="Most per card"
            value={resolved.maxPerCard}
            min={0}
            step={1}
            onChange={(v) => patch({ maxPerCard: Math.max(0, Math.round(v)) })}
            onClear={() => patch({ maxPerCard: undefined })}
          />
        </LabeledField>
      )}
      {resolved.paginate && isHeadingShown(block, roll.layout) && (
        <LabeledField label="Continued cards">
          <SelectField
            label="Continued cards"
            value={resolved.contd}
            options={(Object.keys(contdModeLabels) as ContdMode[]).map((m) => ({
              value: m,
              label: contdModeLabels[m],
            }))}
            onChange={(v) => patch({ contd: v })}
          />
        </LabeledField>
      )}
      {pages?.overflows ? (
        <p className="panel-warn">
          Too tall for one card, and it cannot be split any further. The top and bottom will be cut off. Reduce the type
          size, or shorten the longest entry.
        </p>
      ) : pages && pages.count > 1 ? (
        <p className="panel-note">
          Plays as {pages.count} cards, up to {pages.perCard} each.
        </p>
      ) : null}
    </div>
  );
}

/** Why the heading is or is not drawn; a heading hidden by the department rule says so and can be shown at once. */
function HeadingSource({ roll, block, dispatch }: { roll: Roll; block: Block; dispatch: (a: RollAction) => void }) {
  const source = headingSource(block, roll.layout);
  if (source !== "hidden: a department") return <span className="val-readout inherit">{source}</span>;
  return (
    <>
      <span className="val-readout inherit" title={departmentRuleNote}>
        {source}
      </span>
      <span className="panel-note heading-rule">{departmentRuleNote}</span>
      <button
        type="button"
        className="btn-quiet"
        onClick={() => dispatch({ type: "setBlockMeta", id: block.id, patch: { showHeading: true } })}
      >
        Show it
      </button>
    </>
  );
}

export const departmentRuleNote =
  "Section headings are set to \u201cExcept departments\u201d in Global Styles \u203a Layout, and this heading names a department.";

interface HeadingSwitchProps {
  roll: Roll;
  block: Block;
  dispatch: (a: RollAction) => void;
}

/** The switch reads the heading and the production's heading rule only: typing a credit leaves it alone. */
const sameSwitch = (a: HeadingSwitchProps, b: HeadingSwitchProps) =>
  a.dispatch === b.dispatch &&
  a.roll.layout.showHeadings === b.roll.layout.showHeadings &&
  a.block.id === b.block.id &&
  a.block.type === b.block.type &&
  a.block.heading === b.block.heading &&
  a.block.showHeading === b.block.showHeading;

const HeadingSwitch = memo(function HeadingSwitch({ roll, block, dispatch }: HeadingSwitchProps) {
  if (block.heading.trim() === "") return null;
  return (
    <div className="heading-switch">
      <Check
        label="Show heading"
        checked={isHeadingShown(block, roll.layout)}
        title="Draw this heading in the credits. Unticked leaves it off the screen and keeps the word for the outline, the department color and the compliance notes."
        onChange={(on) => dispatch({ type: "setBlockMeta", id: block.id, patch: { showHeading: on } })}
      />
      {block.showHeading === undefined ? (
        <HeadingSource block={block} roll={roll} dispatch={dispatch} />
      ) : (
        <button
          type="button"
          className="btn-quiet"
          title="Follow the production's heading switch again"
          onClick={() => dispatch({ type: "setBlockMeta", id: block.id, patch: { showHeading: undefined } })}
        >
          Reset
        </button>
      )}
    </div>
  );
}, sameSwitch);

/** Where the open sections of the outline read the open roll and its card pages. */
export interface OutlineRollStore {
  get(): { roll: Roll; cardPages: Record<string, CardPages> };
  subscribe(listener: () => void): () => void;
}

export const OutlineRollContext = createContext<OutlineRollStore | null>(null);

const noSubscription = () => () => {};

/**
 * The panel of an outline section. It redraws when its own block changes; of
 * the roll, its credits tab reads only the layout settings, so a name typed in
 * another section leaves it alone. The format tab follows the whole roll.
 */
export const OutlineSectionPanel = memo(function OutlineSectionPanel({
  block,
  rows,
  dispatch,
}: Omit<SectionPanelProps, "roll" | "pages" | "tab" | "setTab">) {
  const [tab, setTabState] = useState<SectionTab>(() => openTabs.get(block.id) ?? "credits");
  const setTab = (t: SectionTab) => {
    openTabs.set(block.id, t);
    setTabState(t);
  };
  const store = useContext(OutlineRollContext);
  const full = tab === "format";
  const subscribe = store?.subscribe ?? noSubscription;
  useSyncExternalStore(subscribe, () => (store ? (full ? store.get().roll : store.get().roll.layout) : null));
  const pages = useSyncExternalStore(subscribe, () => (store && full ? store.get().cardPages[block.id] : undefined));
  const roll = store?.get().roll ?? rows.getRoll();
  return (
    <SectionPanel roll={roll} block={block} pages={pages} rows={rows} dispatch={dispatch} tab={tab} setTab={setTab} />
  );
});

export function SectionPanel({ roll, block, pages, rows, dispatch, tab, setTab }: SectionPanelProps) {
  const own = ownSettingsCount(block);
  const note = layoutNoteParts(block);
  const logoCard = block.type === "logo" && block.card !== undefined;
  return (
    <div className="section-panel">
      <div className="segbar section-tabs" role="tablist">
        <button
          type="button"
          role="tab"
          aria-selected={tab === "credits"}
          className={tab === "credits" ? "seg-b on" : "seg-b"}
          onClick={() => setTab("credits")}
        >
          {creditsTabLabel(block)}
        </button>
        <button
          type="button"
          role="tab"
          aria-selected={tab === "format"}
          className={tab === "format" ? "seg-b on" : "seg-b"}
          onClick={() => setTab("format")}
          title={own > 0 ? ownSettingsTitle(own) : undefined}
        >
          Format{own > 0 && <span className="tab-badge">{own}</span>}
        </button>
      </div>
      {tab === "credits" ? (
        <div className="section-credits">
          <BlockBody block={block} dispatch={dispatch} />
          {block.type !== "card" && block.type !== "text" && (
            <HeadingSwitch roll={roll} block={block} dispatch={dispatch} />
          )}
          {(block.type === "pairs" || block.type === "names" || block.type === "song") && (
            <RowsEditor block={block} ctx={rows} />
          )}
          {block.type === "logo" &&
            (isPictureBlock(block) ? (
              <PhotoEditor block={block} dispatch={dispatch} />
            ) : (
              <LogoGridEditor block={block} dispatch={dispatch} />
            ))}
        </div>
      ) : (
        <div className="section-format">
          <div
            className="scope-label"
            title="These controls format this section alone. To change the whole roll, use Global Styles in the right-hand column."
          >
            This section only
          </div>
          {!logoCard && (
            <CollapsibleSection
              title="Layout"
              scope={block.id}
              defaultOpen={false}
              note={note.length > 0 ? <b>{note.join(" · ")}</b> : undefined}
            >
              <LayoutFields roll={roll} block={block} dispatch={dispatch} />
            </CollapsibleSection>
          )}
          <CollapsibleSection
            title="Card"
            scope={block.id}
            defaultOpen={false}
            control={
              <label
                className="check sec-control"
                title="Play this block as a static card. It fades up, holds, and fades out, clear of the scroll"
              >
                <input
                  type="checkbox"
                  checked={block.card !== undefined}
                  onChange={(e) =>
                    dispatch({
                      type: "setBlockMeta",
                      id: block.id,
                      patch: { card: e.target.checked ? {} : undefined },
                      step: true,
                    })
                  }
                />{" "}
                Static card
              </label>
            }
          >
            <CardOptions roll={roll} block={block} pages={pages} dispatch={dispatch} />
          </CollapsibleSection>
          <SectionTypePanel roll={roll} block={block} styles={roll.styles} dispatch={dispatch} />
        </div>
      )}
    </div>
  );
}
