// A panel section that opens and closes from its header; the open state lives
// in the window's session storage under "sec:" and the section's scope and title.
import { useState, type ReactNode } from "react";

export interface CollapsibleSectionProps {
  title: string;
  note?: ReactNode;
  scope?: string;
  defaultOpen?: boolean;
  control?: ReactNode;
  children: ReactNode;
}

function storageKey(title: string, scope?: string): string {
  return `sec:${scope ? `${scope}:` : ""}${title}`;
}

function readOpen(key: string, fallback: boolean): boolean {
  try {
    const v = sessionStorage.getItem(key);
    return v === "1" ? true : v === "0" ? false : fallback;
  } catch {
    return fallback;
  }
}

export function CollapsibleSection({
  title,
  note,
  scope,
  defaultOpen = true,
  control,
  children,
}: CollapsibleSectionProps) {
  const key = storageKey(title, scope);
  const [open, setOpen] = useState(() => readOpen(key, defaultOpen));
  const toggle = () => {
    const next = !open;
    setOpen(next);
    try {
      sessionStorage.setItem(key, next ? "1" : "0");
    } catch {
      // Without storage the section still opens; it just forgets.
    }
  };
  return (
    <section className={open ? "panel-sec open" : "panel-sec"}>
      <div className="sec-head-row">
        <button type="button" className="sec-head" aria-expanded={open} onClick={toggle}>
          <span className="sec-caret" aria-hidden="true">
            ▸
          </span>
          <span className="sec-title">{title}</span>
          {note !== undefined && note !== null && note !== "" && <span className="sec-note">{note}</span>}
        </button>
        {control}
      </div>
      {open && <div className="sec-body">{children}</div>}
    </section>
  );
}
