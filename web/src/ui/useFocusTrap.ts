// Keyboard focus of a modal sheet: focus moves in when it opens, Tab and
// Shift+Tab cycle inside it, Escape closes it (unless a date pop-over is open
// or closing is disabled), and focus returns where it was when it closes.
import { useEffect, useRef, type RefObject } from "react";

const focusable =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function shown(el: HTMLElement, within: HTMLElement): boolean {
  for (let n: HTMLElement | null = el; n && n !== within.parentElement; n = n.parentElement) {
    if (n.hidden) return false;
    const style = getComputedStyle(n);
    if (style.display === "none" || style.visibility === "hidden") return false;
  }
  return true;
}

// Elements taken out of the tab order (tabindex -1) are left out.
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(focusable)].filter((el) => el.getAttribute("tabindex") !== "-1");
}

export interface FocusTrapProps {
  ref: RefObject<HTMLDivElement | null>;
  role: "dialog";
  "aria-modal": true;
  tabIndex: -1;
}

export function useFocusTrap(onClose: () => void, enabled = true): FocusTrapProps {
  const ref = useRef<HTMLDivElement | null>(null);
  // Taken while rendering the first time, before anything inside has the
  // focus, so that a strict-mode remount does not take the sheet's own element.
  const before = useRef<HTMLElement | null | undefined>(undefined);
  if (before.current === undefined)
    before.current = typeof document === "undefined" ? null : (document.activeElement as HTMLElement | null);
  const close = useRef(onClose);
  const on = useRef(enabled);
  close.current = onClose;
  on.current = enabled;

  useEffect(() => {
    const sheet = ref.current;
    if (!sheet) return;
    (focusableIn(sheet)[0] ?? sheet).focus();

    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        if (!on.current || document.querySelector(".date-pick-pop")) return;
        e.preventDefault();
        e.stopPropagation();
        close.current();
        return;
      }
      if (e.key !== "Tab") return;
      const items = focusableIn(sheet).filter((el) => shown(el, sheet));
      if (items.length === 0) {
        e.preventDefault();
        sheet.focus();
        return;
      }
      const at = items.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey ? (at <= 0 ? items.length - 1 : at - 1) : at < 0 || at === items.length - 1 ? 0 : at + 1;
      e.preventDefault();
      items[next].focus();
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      const now = document.activeElement;
      const back = before.current;
      if (back && back.isConnected && (!now || now === document.body || !now.isConnected)) back.focus();
    };
  }, []);

  return { ref, role: "dialog", "aria-modal": true, tabIndex: -1 };
}
