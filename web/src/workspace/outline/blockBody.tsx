// The fields an open section shows above its rows: its heading, a card's title
// and names, a text block's lines. Each change writes through an action at once.
import { memo } from "react";
import type { RollAction } from "../../edit/actionTypes";
import type { Block } from "../../model/roll";
import { focusField } from "../events";

const clampLines = (n: number, min: number, max: number) => Math.min(max, Math.max(min, n));

interface BlockBodyProps {
  block: Block;
  dispatch: (a: RollAction) => void;
}

/** Only the heading, a card's title and lines or a text's lines are drawn here: a credit typed below leaves it alone. */
function sameFields(a: BlockBodyProps, b: BlockBodyProps): boolean {
  const x = a.block;
  const y = b.block;
  if (a.dispatch !== b.dispatch || x.id !== y.id || x.type !== y.type || x.heading !== y.heading) return false;
  if (x.type === "card" && y.type === "card") return x.label === y.label && x.lines === y.lines;
  if (x.type === "text" && y.type === "text") return x.lines === y.lines;
  return true;
}

export const BlockBody = memo(function BlockBody({ block, dispatch }: BlockBodyProps) {
  const blur = () => focusField(null);
  if (block.type === "card") {
    return (
      <div className="card-fields">
        <label className="field">
          <span className="field-label">Title</span>
          <input
            className="ti"
            placeholder="e.g. Directed by (optional)"
            value={block.label}
            onChange={(e) => dispatch({ type: "setCardLabel", id: block.id, label: e.target.value })}
            onFocus={() => focusField({ k: "cardLabel", block: block.id })}
            onBlur={blur}
          />
        </label>
        <label className="field">
          <span className="field-label">Name</span>
          <textarea
            className="ta"
            rows={clampLines(block.lines.length, 1, 6)}
            placeholder="One name per line"
            value={block.lines.join("\n")}
            onChange={(e) => dispatch({ type: "setCardLines", id: block.id, lines: e.target.value.split("\n") })}
            onFocus={() => focusField({ k: "cardLine", block: block.id, index: 0 })}
            onBlur={blur}
          />
        </label>
      </div>
    );
  }
  if (block.type === "text") {
    return (
      <label className="field card-fields">
        <span className="field-label">Text</span>
        <textarea
          className="ta"
          rows={clampLines(block.lines.length, 2, 8)}
          placeholder="Any text. Each line is a new line on screen."
          value={block.lines.join("\n")}
          onChange={(e) => dispatch({ type: "setTextLines", id: block.id, lines: e.target.value.split("\n") })}
          onFocus={() => focusField({ k: "legal", block: block.id })}
          onBlur={blur}
        />
      </label>
    );
  }
  return (
    <div className="heading-row">
      <input
        className="ti heading-input"
        placeholder="Heading (e.g. CAST)"
        value={block.heading}
        onChange={(e) => dispatch({ type: "setBlockMeta", id: block.id, patch: { heading: e.target.value } })}
        onFocus={() => focusField({ k: "heading", block: block.id })}
        onBlur={blur}
      />
    </div>
  );
}, sameFields);
