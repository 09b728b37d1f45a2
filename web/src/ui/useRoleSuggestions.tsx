// Crew-title suggestions under a role field: up to five titles for the typed
// text within the section heading's department, picked with the keys or a
// press, closing on Escape, Tab, scrolling or a resize.
import { useEffect, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { boxOf, placeRoleSuggestions } from "./placement";

export type TitleSuggester = (typed: string, heading: string) => readonly string[];

export interface RoleSuggestions {
  // Spread onto the role input.
  input: {
    onInput: (e: { currentTarget: HTMLInputElement }) => void;
    onKeyDown: (e: KeyboardEvent<HTMLInputElement>) => void;
    onBlur: () => void;
  };
  // The open list, for rendering with the class `role-suggest`.
  list: null | {
    titles: readonly string[];
    active: number;
    place: { left: number; top: number; minWidth: number };
    pick: (title: string) => void;
  };
}

export function useRoleSuggestions(
  onPick: (title: string) => void,
  heading: string,
  suggest: TitleSuggester,
): RoleSuggestions {
  const [titles, setTitles] = useState<readonly string[]>([]);
  const [active, setActive] = useState(-1);
  const [place, setPlace] = useState<{ left: number; top: number; minWidth: number } | null>(null);
  const open = titles.length > 0 && place !== null;
  const close = () => {
    setTitles([]);
    setActive(-1);
    setPlace(null);
  };
  const pick = (title: string) => {
    close();
    onPick(title);
  };

  useEffect(() => {
    if (!open) return;
    const onScroll = (e: Event) => {
      if (!(e.target instanceof HTMLInputElement)) close();
    };
    window.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", close);
    return () => {
      window.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", close);
    };
  }, [open]);

  return {
    input: {
      onInput: (e) => {
        const found = suggest(e.currentTarget.value, heading).slice(0, 5);
        if (found.length === 0) return close();
        setTitles(found);
        setActive(-1);
        setPlace(placeRoleSuggestions(boxOf(e.currentTarget)));
      },
      onKeyDown: (e) => {
        if (!open) return;
        if (e.key === "ArrowDown") {
          e.preventDefault();
          setActive((a) => Math.min(a + 1, titles.length - 1));
        } else if (e.key === "ArrowUp") {
          e.preventDefault();
          if (active < 0) close();
          else setActive(active - 1);
        } else if (e.key === "Enter") {
          if (active >= 0) {
            e.preventDefault();
            pick(titles[active]);
          } else close();
        } else if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          close();
        } else if (e.key === "Tab") {
          close();
        }
      },
      onBlur: close,
    },
    list: open ? { titles, active, place: place!, pick } : null,
  };
}

// The open list under the input; a press picks without taking the focus.
export function RoleSuggestList({ list }: { list: RoleSuggestions["list"] }) {
  if (!list) return null;
  return createPortal(
    <ul
      className="role-suggest"
      role="listbox"
      style={{ left: list.place.left, top: list.place.top, minWidth: list.place.minWidth }}
    >
      {list.titles.map((t, i) => (
        <li
          key={t}
          role="option"
          aria-selected={i === list.active}
          className={i === list.active ? "active" : undefined}
          onMouseDown={(e) => {
            e.preventDefault();
            list.pick(t);
          }}
        >
          {t}
        </li>
      ))}
    </ul>,
    document.body,
  );
}
