// The "i" button whose hover or keyboard focus shows a hint bubble over the
// whole window, above the button (below it near the window's top).
import { useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { boxOf, placeHintBubble, windowSize, type HintPlace } from "./placement";

export interface HintDotProps {
  text: string;
  diagram?: ReactNode;
}

export function HintDot({ text, diagram }: HintDotProps) {
  const [place, setPlace] = useState<HintPlace | null>(null);
  const show = (el: HTMLElement) => setPlace(placeHintBubble(boxOf(el), windowSize(), !!diagram));
  const hide = () => setPlace(null);
  return (
    <>
      <button
        type="button"
        className="hint-dot"
        aria-label={text}
        onMouseEnter={(e) => show(e.currentTarget)}
        onMouseLeave={hide}
        onFocus={(e) => show(e.currentTarget)}
        onBlur={hide}
      >
        i
      </button>
      {place &&
        createPortal(
          <div
            className={diagram ? "hint-bubble wide" : "hint-bubble"}
            role="tooltip"
            style={{ left: place.left, width: place.width, ...place.place }}
          >
            {diagram ?? text}
          </div>,
          document.body,
        )}
    </>
  );
}
