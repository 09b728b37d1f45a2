// The "⋯" button and its pop-up menu of entries, placed over the whole window
// right-aligned with the button, above it when there is no room below.
import { useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { boxOf, placeMoreMenu, windowSize, type MenuPlace } from "./placement";
import { usePopoverDismiss } from "./usePopoverDismiss";

export interface MenuItem {
  label: string;
  onClick: () => void;
  disabled?: boolean;
  hint?: string;
}

export interface MoreMenuProps {
  items: readonly MenuItem[] | (() => readonly MenuItem[]);
  label?: string;
  variant?: "dark" | "light";
}

export function MoreMenu({ items, label = "More actions", variant = "dark" }: MoreMenuProps) {
  const [entries, setEntries] = useState<readonly MenuItem[] | null>(null);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const close = () => {
    setEntries(null);
    setPlace(null);
  };
  usePopoverDismiss(entries !== null, [button, pop], close, { escape: true, scroll: true, resize: true });

  useLayoutEffect(() => {
    if (!entries || !button.current || !pop.current) return;
    const r = pop.current.getBoundingClientRect();
    setPlace(placeMoreMenu(boxOf(button.current), windowSize(), { width: r.width, height: r.height }));
  }, [entries]);

  return (
    <>
      <button
        ref={button}
        type="button"
        className="bmenu-btn"
        title={label}
        aria-label={label}
        aria-haspopup="menu"
        aria-expanded={entries !== null}
        onPointerDown={(e) => e.stopPropagation()}
        onClick={() => (entries ? close() : setEntries(typeof items === "function" ? items() : items))}
      >
        ⋯
      </button>
      {entries &&
        createPortal(
          <div
            ref={pop}
            className={`bmenu-pop ${variant}`}
            role="menu"
            aria-label={label}
            style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: "hidden" }}
            onPointerDown={(e) => e.stopPropagation()}
          >
            {entries.map((item, i) => (
              <button
                key={`${i}:${item.label}`}
                type="button"
                role="menuitem"
                className="bmenu-item"
                title={item.hint}
                disabled={item.disabled}
                onClick={() => {
                  close();
                  item.onClick();
                }}
              >
                {item.label}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}
