// The modal sheet every dialog of the interface sits in: a full-window layer
// over the page, the sheet with its head (a title, or a small title over a
// name) and close button, and the keyboard focus kept inside.
import type { ReactNode } from "react";
import { createPortal } from "react-dom";
import { useFocusTrap } from "./useFocusTrap";

export interface SheetFrameProps {
  title: string;
  name?: string;
  onClose: () => void;
  locked?: boolean;
  wide?: boolean;
  children?: ReactNode;
}

export function SheetFrame({ title, name, onClose, locked = false, wide = false, children }: SheetFrameProps) {
  const trap = useFocusTrap(onClose, !locked);
  return createPortal(
    <div className="lib-overlay">
      <div
        {...trap}
        className={wide ? "sheet wide" : "sheet"}
        aria-label={name ? `${title}: ${name}` : title}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <header className="sheet-head">
          <div className="sheet-titles">
            {name ? (
              <>
                <div className="sheet-eyebrow">{title}</div>
                <h2 className="sheet-name">{name}</h2>
              </>
            ) : (
              <h2 className="sheet-title">{title}</h2>
            )}
          </div>
          <button
            type="button"
            className="sheet-close"
            title="Close"
            aria-label="Close"
            disabled={locked}
            onClick={onClose}
          >
            ✕
          </button>
        </header>
        <div className="sheet-body">{children}</div>
      </div>
    </div>,
    document.body,
  );
}
