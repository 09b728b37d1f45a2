// The font picker: a button in the current family's own face that opens a
// searchable list of the installed families, drawing only the rows in view
// and loading their faces once the list rests.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { cssFontFamily } from "../model/styles";
import { ensureFontFamily } from "../render/fonts";
import {
  centredScroll,
  currentIndex,
  drawnRange,
  fontListHeight,
  fontRowHeight,
  matchingFamilies,
  steppedFamily,
  wrapIndex,
} from "./fontList";
import { boxOf, placeFontPanel, windowSize, type PanelPlace } from "./placement";
import { usePopoverDismiss } from "./usePopoverDismiss";

export interface FontPickerProps {
  value: string;
  fonts: readonly string[];
  onChange: (family: string) => void;
  label?: string;
  // Loads a family's faces so its row can be set in it; the font loader by default.
  loadFamily?: (family: string) => unknown;
}

export function FontPicker({ value, fonts, onChange, label = "Font", loadFamily = ensureFontFamily }: FontPickerProps) {
  const [place, setPlace] = useState<PanelPlace | null>(null);
  const [search, setSearch] = useState("");
  const [active, setActive] = useState(-1);
  const [scrollTop, setScrollTop] = useState(0);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const open = place !== null;
  const shown = useMemo(() => matchingFamilies(fonts, search), [fonts, search]);

  const close = (refocus: boolean) => {
    setPlace(null);
    if (refocus) button.current?.focus();
  };
  usePopoverDismiss(open, [button, panel], () => close(false));

  const openPanel = () => {
    if (!button.current) return;
    setSearch("");
    const families = matchingFamilies(fonts, "");
    const at = currentIndex(families, value);
    setActive(at);
    setScrollTop(centredScroll(Math.max(0, at), families.length));
    setPlace(placeFontPanel(boxOf(button.current), windowSize()));
  };

  const pick = (family: string) => {
    onChange(family);
    close(true);
  };

  // The list opens (and follows the active row) scrolled to the state's position.
  useLayoutEffect(() => {
    if (open && list.current && list.current.scrollTop !== scrollTop) list.current.scrollTop = scrollTop;
  }, [open, scrollTop]);

  const range = drawnRange(scrollTop, shown.length);
  const drawn = shown.slice(range.start, range.end);
  const drawnKey = open ? drawn.join("\n") : "";
  useEffect(() => {
    if (!drawnKey) return;
    const t = setTimeout(() => drawnKey.split("\n").forEach((f) => loadFamily(f)), 200);
    return () => clearTimeout(t);
  }, [drawnKey, loadFamily]);

  const moveActive = (dir: 1 | -1) => {
    if (shown.length === 0) return;
    const next = wrapIndex(active < 0 ? (dir > 0 ? 0 : shown.length - 1) : active + dir, shown.length);
    setActive(next);
    const top = next * fontRowHeight;
    if (top < scrollTop) setScrollTop(top);
    else if (top + fontRowHeight > scrollTop + fontListHeight) setScrollTop(top + fontRowHeight - fontListHeight);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className="fontsel-btn"
        aria-label={value ? `${label}: ${value}` : label}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (open ? close(false) : openPanel())}
        onKeyDown={(e) => {
          if (open) return;
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            const next = steppedFamily(fonts, value, e.key === "ArrowDown" ? 1 : -1);
            if (next !== null) onChange(next);
          }
        }}
      >
        <span
          className={value ? "fontsel-name" : "fontsel-name none"}
          style={value ? { fontFamily: cssFontFamily(value) } : undefined}
        >
          {value || "Choose a font"}
        </span>
        <span className="fontsel-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {place &&
        createPortal(
          <div ref={panel} className="fontsel-panel" style={{ left: place.left, top: place.top, width: place.width }}>
            <input
              className="ti fontsel-search"
              autoFocus
              placeholder={`Search ${fonts.length} fonts…`}
              aria-label="Search fonts"
              value={search}
              onChange={(e) => {
                const q = e.target.value;
                setSearch(q);
                const families = matchingFamilies(fonts, q);
                setActive(currentIndex(families, value));
                setScrollTop(0);
              }}
              onKeyDown={(e) => {
                if (e.key === "ArrowDown" || e.key === "ArrowUp") {
                  e.preventDefault();
                  moveActive(e.key === "ArrowDown" ? 1 : -1);
                } else if (e.key === "Enter") {
                  e.preventDefault();
                  if (active >= 0 && shown[active]) pick(shown[active]);
                } else if (e.key === "Escape") {
                  e.preventDefault();
                  e.stopPropagation();
                  close(true);
                }
              }}
            />
            {shown.length === 0 ? (
              <div className="fontsel-empty">No match</div>
            ) : (
              <div
                ref={list}
                className="fontsel-list"
                role="listbox"
                aria-label={label}
                onScroll={(e) => setScrollTop(e.currentTarget.scrollTop)}
              >
                <div style={{ height: shown.length * fontRowHeight }}>
                  {drawn.map((family, k) => {
                    const i = range.start + k;
                    return (
                      <button
                        key={family}
                        type="button"
                        role="option"
                        tabIndex={-1}
                        aria-selected={i === active}
                        className={i === active ? "fontsel-row active" : "fontsel-row"}
                        style={{ top: i * fontRowHeight, fontFamily: cssFontFamily(family) }}
                        onClick={() => pick(family)}
                      >
                        <span className="fontsel-tick">{family === value ? "✓" : ""}</span>
                        {family}
                      </button>
                    );
                  })}
                </div>
              </div>
            )}
          </div>,
          document.body,
        )}
    </>
  );
}
