// What a block is called in lists and whether its heading is drawn.

import { isDepartmentHeading } from "./departments";
import { blockTypeLabels, type Block, type RollLayout } from "./roll";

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
