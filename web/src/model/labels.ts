// What a block is called in lists and whether its heading is drawn; the one
// runtime format and the one credit count every screen shows; long texts
// shortened for messages.

import { isDepartmentHeading } from "./departments";
import { blockTypeLabels, isPlaceholderName, type Block, type Roll, type RollLayout } from "./roll";

const textLabelLength = 40;

function firstNonBlank(lines: readonly string[]): string | undefined {
  return lines.find((l) => l.trim() !== "")?.trim();
}

export function blockLabel(block: Block): string {
  const heading = typeof block.heading === "string" ? block.heading : "";
  if (heading.trim() !== "") return heading;
  switch (block.type) {
    case "card":
      if (block.label.trim() !== "") return block.label.trim();
      return firstNonBlank(block.lines) ?? "Card";
    case "logo":
      return block.picture ? "Picture" : "Logo";
    case "text": {
      const line = firstNonBlank(block.lines);
      return line ? Array.from(line).slice(0, textLabelLength).join("") : "Text";
    }
    default:
      return blockTypeLabels[block.type];
  }
}

export function isHeadingShown(block: Block, layout: Pick<RollLayout, "showHeadings">): boolean {
  const heading = typeof block.heading === "string" ? block.heading : "";
  if (heading.trim() === "") return false;
  if (block.showHeading !== undefined) return block.showHeading;
  if (layout.showHeadings === "groups") {
    return block.type === "names" || block.type === "song" || !isDepartmentHeading(heading);
  }
  return layout.showHeadings !== false;
}

/** A runtime as every screen shows it: "0:36", "12:05", "1:02:09"; whole seconds, rounded. Frames only where labelled. */
export function formatRuntime(seconds: number): string {
  const s = Number.isFinite(seconds) ? Math.max(0, Math.round(seconds)) : 0;
  const h = Math.floor(s / 3600);
  const m = Math.floor(s / 60) % 60;
  const ss = String(s % 60).padStart(2, "0");
  return h > 0 ? `${h}:${String(m).padStart(2, "0")}:${ss}` : `${m}:${ss}`;
}

const namesSomeone = (name: string | undefined) => (name ?? "").trim() !== "" && !isPlaceholderName(name ?? "");

/**
 * The roll's credits as every screen counts them: the named rows of role and
 * name lists and the named lines of titled cards (the native listing counts
 * stored productions the same way).
 */
export function creditTotal(roll: Pick<Roll, "blocks">): number {
  let n = 0;
  for (const block of roll.blocks) {
    if (block.type === "pairs" || block.type === "names") {
      for (const row of block.rows) if (namesSomeone(row.name)) n++;
    } else if (block.type === "card" && (block.label ?? "").trim() !== "") {
      for (const line of block.lines) if (namesSomeone(line)) n++;
    }
  }
  return n;
}

export const messageTextLength = 80;

/** A text for a message: at most `max` characters, cut at a word where one is near, with "…". */
export function clipText(text: string, max = messageTextLength): string {
  const chars = Array.from(text);
  if (chars.length <= max) return text;
  const head = chars.slice(0, max - 1).join("");
  const space = head.lastIndexOf(" ");
  return `${(space > max * 0.6 ? head.slice(0, space) : head).trimEnd()}…`;
}

/** A message with every quoted text in it, and the message as a whole, kept short. */
export function clipQuoted(message: string, max = messageTextLength): string {
  const quoted = message.replace(/(["“])([^"”]*)(["”])/g, (all, open: string, inner: string, close: string) =>
    Array.from(inner).length > max ? `${open}${clipText(inner, max)}${close}` : all,
  );
  return clipText(quoted, max * 4);
}
