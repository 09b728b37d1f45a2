// A date field with a month pop-over: the value as words in the field, a
// month grid from Sunday with the days outside min and max disabled, and the
// keys of a calendar. Values are "yyyy-mm-dd" local dates, or empty.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { calendarIcon } from "./icons";
import {
  choosable,
  dayInWords,
  focusDayIn,
  monthCells,
  monthInWords,
  moveFocus,
  narrowWeekdays,
  openingMonth,
  parseYmd,
  stepMonth,
  today,
  ymd,
  type Day,
  type DayKey,
} from "./dates";
import { boxOf, placeDatePopover, windowSize, type MenuPlace } from "./placement";
import { usePopoverDismiss } from "./usePopoverDismiss";

export interface DatePickerProps {
  value: string;
  onChange: (value: string) => void;
  min?: string;
  max?: string;
  label: string;
  clearLabel?: string;
  className?: string;
  disabled?: boolean;
}

const dayKeys = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "PageUp", "PageDown"]);

export function DatePicker({
  value,
  onChange,
  min,
  max,
  label,
  clearLabel = "Clear",
  className,
  disabled,
}: DatePickerProps) {
  const bounds = { min, max };
  const [month, setMonth] = useState<{ y: number; m: number } | null>(null);
  const [focusDay, setFocusDay] = useState<Day | null>(null);
  const [place, setPlace] = useState<MenuPlace | null>(null);
  const field = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const grid = useRef<HTMLDivElement>(null);
  const moved = useRef(false);
  const open = month !== null;
  const now = today();
  const valueDay = parseYmd(value);
  const words = valueDay ? dayInWords(valueDay) : "";

  const close = (refocus: boolean) => {
    setMonth(null);
    setPlace(null);
    if (refocus) field.current?.focus();
  };
  usePopoverDismiss(open, [field, pop], () => close(false));

  const show = (y: number, m: number) => {
    setMonth({ y, m });
    setFocusDay(focusDayIn(y, m, value, now, bounds));
  };

  const openPop = () => {
    const at = openingMonth(value, now, bounds);
    moved.current = true;
    show(at.y, at.m);
  };

  // Placed once its size is known, and again on every resize or scroll.
  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      if (!field.current || !pop.current) return;
      const r = pop.current.getBoundingClientRect();
      setPlace(placeDatePopover(boxOf(field.current), windowSize(), { width: r.width, height: r.height }));
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [open, month]);

  useEffect(() => {
    if (!open || !moved.current || !focusDay) return;
    moved.current = false;
    grid.current?.querySelector<HTMLButtonElement>(`[data-day="${ymd(focusDay)}"]`)?.focus();
  }, [open, focusDay]);

  const onGridKey = (e: React.KeyboardEvent) => {
    if (!focusDay || !dayKeys.has(e.key)) return;
    e.preventDefault();
    const next = moveFocus(focusDay, e.key as DayKey, bounds);
    moved.current = true;
    if (next.y !== month?.y || next.m !== month?.m) setMonth({ y: next.y, m: next.m });
    setFocusDay(next);
  };

  const choose = (text: string) => {
    onChange(text);
    close(true);
  };

  const prev = month && stepMonth(month.y, month.m, -1, bounds);
  const next = month && stepMonth(month.y, month.m, 1, bounds);

  return (
    <>
      <button
        ref={field}
        type="button"
        className={className ? `date-pick ${className}` : "date-pick"}
        aria-label={words ? `${label}: ${words}` : label}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? close(false) : openPop())}
      >
        <span className={words ? "date-pick-text" : "date-pick-text none"}>{words || label}</span>
        {calendarIcon(14)}
      </button>
      {month &&
        createPortal(
          <div
            ref={pop}
            className="date-pick-pop"
            role="dialog"
            aria-label={label}
            style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: "hidden" }}
            onMouseDown={(e) => e.stopPropagation()}
            onKeyDown={(e) => {
              if (e.key === "Escape") {
                e.preventDefault();
                e.stopPropagation();
                close(true);
              }
            }}
          >
            <div className="date-pick-head">
              <button
                type="button"
                className="date-pick-nav"
                aria-label="Previous month"
                title="Previous month"
                disabled={!prev}
                onClick={() => prev && show(prev.y, prev.m)}
              >
                ‹
              </button>
              <span className="date-pick-month" aria-live="polite">
                {monthInWords(month.y, month.m)}
              </span>
              <button
                type="button"
                className="date-pick-nav"
                aria-label="Next month"
                title="Next month"
                disabled={!next}
                onClick={() => next && show(next.y, next.m)}
              >
                ›
              </button>
            </div>
            <div className="date-pick-grid" ref={grid} role="grid" onKeyDown={onGridKey}>
              {narrowWeekdays().map((w, i) => (
                <span key={`wd${i}`} className="date-pick-wd" aria-hidden="true">
                  {w}
                </span>
              ))}
              {monthCells(month.y, month.m).map((d, i) => {
                if (!d) return <span key={`blank${i}`} />;
                const text = ymd(d);
                const isOn = text === value;
                const isToday = text === ymd(now);
                const focused = !!focusDay && text === ymd(focusDay);
                return (
                  <button
                    key={text}
                    type="button"
                    data-day={text}
                    className={`date-pick-day${isOn ? " on" : ""}${isToday ? " today" : ""}`}
                    aria-label={dayInWords(d)}
                    aria-pressed={isOn}
                    disabled={!choosable(d, bounds)}
                    tabIndex={focused ? 0 : -1}
                    onFocus={() => setFocusDay(d)}
                    onClick={() => choose(text)}
                  >
                    {d.d}
                  </button>
                );
              })}
            </div>
            <div className="date-pick-foot">
              <button type="button" className="btn-quiet" onClick={() => choose("")}>
                {clearLabel}
              </button>
            </div>
          </div>,
          document.body,
        )}
    </>
  );
}
