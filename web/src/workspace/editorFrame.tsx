// The editor's frame around the outline: the top bar's two halves, the
// gutters and rails of the columns, and the centre and design columns. Each is
// memoised so that a keystroke in a credit, which changes only the roll's rows,
// leaves them alone; the sheet mode holds everything under it as it was.
import { memo, useRef, useSyncExternalStore, type ReactNode } from "react";
import type { RollAction } from "../edit/actionTypes";
import type { AutosaveStatus } from "../store/autosave";
import type { Roll } from "../model/roll";
import type { FindingCounts } from "../rules/rollFindings";
import { gearIcon, historyIcon } from "../ui/icons";
import { ComplianceButton } from "./compliance/ComplianceSheet";
import type { CentreView } from "./editorProps";
import { draggedWidth } from "./editorModel";
import { DesignPanel } from "./panels/designPanel";
import { PreviewCentre } from "./preview/PreviewCentre";
import { onlyRowsChanged } from "./rollChanges";
import type { ViewStore } from "./viewStore";

/** Its children as last drawn while `held`: the editor under the sheet mode stays as it was until the sheet closes. */
export const Held = memo(
  function Held({ children }: { held: boolean; children: ReactNode }) {
    return <>{children}</>;
  },
  (_, next) => next.held,
);

export const Gutter = memo(function Gutter({
  side,
  width,
  onWidth,
  onClose,
}: {
  side: "left" | "right";
  width: number;
  onWidth: (w: number) => void;
  onClose: () => void;
}) {
  const start = useRef<{ x: number; w: number } | null>(null);
  return (
    <div
      className="gutter"
      role="separator"
      aria-orientation="vertical"
      aria-label={side === "left" ? "Resize the credits column" : "Resize the design column"}
      title="Drag to resize. Double-click to close."
      onPointerDown={(e) => {
        start.current = { x: e.clientX, w: width };
        e.currentTarget.setPointerCapture(e.pointerId);
      }}
      onPointerMove={(e) => {
        if (start.current) onWidth(draggedWidth(side, start.current.w, e.clientX - start.current.x));
      }}
      onPointerUp={() => (start.current = null)}
      onPointerCancel={() => (start.current = null)}
      onDoubleClick={onClose}
    />
  );
});

export function Rail({ side, onOpen }: { side: "left" | "right"; onOpen: () => void }) {
  const left = side === "left";
  return (
    <button
      type="button"
      className="col-rail"
      title={left ? "Show credits" : "Show design"}
      aria-label={left ? "Show credits" : "Show design"}
      onClick={onOpen}
    >
      <span className="rail-arrow">{left ? "›" : "‹"}</span>
      <span className="rail-label">{left ? "Credits" : "Design"}</span>
    </button>
  );
}

interface TopBarStartProps {
  switcher: ReactNode;
  name: string;
  saveStatus: ViewStore<AutosaveStatus>;
  onHome: () => void;
  onName: (name: string) => void;
  onNameBlur: (name: string) => void;
  onSheet: () => void;
}

/** Saved, saving or not saved: read from the save's own store, so the editor around it stays as it is. */
function SaveStatus({ store }: { store: ViewStore<AutosaveStatus> }) {
  const status = useSyncExternalStore(store.subscribe, store.get);
  const text = status === "saving" ? "Saving" : status === "error" ? "Not saved" : "Saved";
  return (
    <span className={`save-status s-${status}`} role="status">
      {text}
    </span>
  );
}

/** The top bar up to the view switch: it follows the name and the save status, not the roll. */
export const TopBarStart = memo(function TopBarStart({
  switcher,
  name,
  saveStatus,
  onHome,
  onName,
  onNameBlur,
  onSheet,
}: TopBarStartProps) {
  return (
    <>
      <button type="button" className="tb-home" title="All productions" onClick={onHome}>
        <span className="tb-chev">‹</span> Productions
      </button>
      <span className="tb-sep" />
      {switcher}
      <input
        className="proj-name"
        aria-label="Production name"
        placeholder="Untitled"
        spellCheck={false}
        value={name}
        onChange={(e) => onName(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
        onBlur={(e) => onNameBlur(e.currentTarget.value)}
      />
      <SaveStatus store={saveStatus} />
      <span className="tb-spacer" />
      <div className="segbar" role="group" aria-label="View">
        <button type="button" className="seg-b on" aria-pressed={true}>
          Preview
        </button>
        <button
          type="button"
          className="seg-b"
          aria-pressed={false}
          title="Spreadsheet mode. Edit all your credits in a grid"
          onClick={onSheet}
        >
          Sheet
        </button>
      </div>
      <span className="tb-sep" />
    </>
  );
});

interface TopBarEndProps {
  counts: FindingCounts;
  chip: ReactNode;
  reviewButton: ReactNode;
  onCompliance: () => void;
  onHistory: () => void;
  onSettings: () => void;
  onExport: () => void;
}

/** The top bar from the compliance button on: it follows the finding counts, not the roll. */
export const TopBarEnd = memo(function TopBarEnd({
  counts,
  chip,
  reviewButton,
  onCompliance,
  onHistory,
  onSettings,
  onExport,
}: TopBarEndProps) {
  return (
    <>
      <ComplianceButton counts={counts} onOpen={onCompliance} />
      <button type="button" className="tb-btn" onClick={onHistory}>
        {historyIcon(15)} Version history
      </button>
      <button type="button" className="tb-btn" onClick={onSettings}>
        {gearIcon(15)} Production settings
      </button>
      <span className="tb-sep" />
      {chip}
      {reviewButton}
      <button type="button" className="tb-btn tb-export" onClick={onExport}>
        Export
      </button>
    </>
  );
});

/** Props equal but for a roll that changed only in its sections' rows. */
function sameBesidesRows<P extends { roll: Roll }>(prev: P, next: P): boolean {
  for (const k of Object.keys(next) as (keyof P)[]) {
    if (k !== "roll" && prev[k] !== next[k]) return false;
  }
  return onlyRowsChanged(prev.roll, next.roll);
}

interface CentreColumnProps extends CentreView {
  render?: (view: CentreView) => ReactNode;
}

/**
 * The preview and its runtime bar. They draw from the settled roll's layout,
 * so a keystroke in a credit leaves them alone until that layout comes; what
 * they read of the roll at the moment of a gesture comes from `liveRoll`.
 */
export const CentreColumn = memo(function CentreColumn({ render, ...view }: CentreColumnProps) {
  return render ? render(view) : <PreviewCentre {...view} />;
}, sameBesidesRows);

interface DesignColumnProps {
  roll: Roll;
  dispatch: (a: RollAction) => void;
  onSelectBlock: (id: string) => void;
}

/**
 * The design column: the roll's styles and layout, which typing a credit does
 * not change; it reads nothing derived, so a new layout leaves it alone too.
 */
export const DesignColumn = memo(function DesignColumn(props: DesignColumnProps) {
  return <DesignPanel {...props} />;
}, sameBesidesRows);
