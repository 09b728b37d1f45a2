// Rules over the timeline and the type: cards taller than the frame, slideshows
// that change too fast, odd and fast crawls, thin or small names, and credits
// over a transparent background without an outline or a shadow.

import type { Timeline } from "../layout/timeline";
import { cardSettingsFor } from "../model/cards";
import { blockLabel } from "../model/labels";
import type { Block, Roll, TextStyle } from "../model/roll";
import { resolveTextStyle } from "../model/styles";
import { citations, type Finding } from "./finding";
import { isBlank, roundPx } from "./text";

const tolerance = 0.5;
const shortestSlide = 2;
const fastestCrawl = 6.9;
const lightestWeight = 400;
const smallestSize = 47;

export function cardOverflowFindings(roll: Roll, timeline: Timeline): Finding[] {
  const H = timeline.height;
  const safe = H * 0.9;
  const worst = new Map<string, number>();
  for (const seg of timeline.segments) {
    if (seg.kind !== "card") continue;
    const over = seg.contentHeight - safe;
    if (over <= tolerance) continue;
    if ((worst.get(seg.blockId) ?? -Infinity) < seg.contentHeight) worst.set(seg.blockId, seg.contentHeight);
  }
  const out: Finding[] = [];
  for (const [blockId, height] of worst) {
    const block = roll.blocks.find((b) => b.id === blockId);
    const card = block ? `"${blockLabel(block)}"` : "A card";
    const advice =
      !block || cardSettingsFor(roll, block).paginate
        ? "It cannot be split any further, so reduce the type size or shorten the longest entry."
        : "Turn on “Split long sections across cards”, or reduce the type size.";
    if (height - H > tolerance) {
      out.push({
        rule: "card-overflow",
        severity: "error",
        message: `${card} is ${roundPx(height - H)}px too tall. A card does not scroll, and its top and bottom will be cut off. ${advice}`,
        ask: "A card is taller than the frame.",
        blockId,
      });
    } else {
      out.push({
        rule: "card-overflow",
        severity: "warning",
        message: `${card} is ${roundPx(height - safe)}px past title-safe, the inner 90% of the frame. Check it for a broadcast delivery. ${advice}`,
        ask: "A card runs past title-safe.",
        blockId,
        ...citations.titleSafe,
      });
    }
  }
  return out;
}

export function slideshowFindings(timeline: Timeline): Finding[] {
  const out: Finding[] = [];
  for (const seg of timeline.segments) {
    if (seg.kind !== "scroll") continue;
    const groups = new Map<string, number[]>();
    for (const img of seg.layout.images) {
      if (!img.show || img.blockId === undefined) continue;
      const list = groups.get(img.blockId) ?? [];
      list.push(img.show.to - img.show.from);
      groups.set(img.blockId, list);
    }
    for (const [blockId, windows] of groups) {
      if (windows.length < 2) continue;
      const shortest = Math.min(...windows);
      if (shortest >= shortestSlide) continue;
      out.push({
        rule: "slideshow-too-fast",
        severity: "warning",
        message: `Some photos are on screen for only ${shortest.toFixed(1)} s. Put more sections beside it, or use fewer photos.`,
        ask: "The slideshow changes photos too fast.",
        blockId,
      });
    }
  }
  return out;
}

export function evenSpeedFindings(roll: Roll, timeline: Timeline): Finding[] {
  const H = roll.config.height;
  const step = timeline.stepPx;
  if (!timeline.hasScroll || H % 2 !== 0 || H < 1440 || step % 2 !== 1) return [];
  const fix = Math.max(2, Math.floor(step / 2) * 2);
  return [
    {
      rule: "even-speed",
      severity: "warning",
      message: `It moves ${step} px a frame. Copies cut from a 4K master halve it to ${step / 2} px, and the type flickers in all of them. The review proxy and the UHD and HD copies are not offered until it is even.`,
      ask: "The crawl speed should be an even number.",
      fix: { speed: fix },
    },
  ];
}

export function crawlSpeedFindings(timeline: Timeline): Finding[] {
  if (!timeline.hasScroll || !(timeline.scrollPps > 0)) return [];
  const t = timeline.height / timeline.scrollPps;
  if (t >= fastestCrawl) return [];
  return [
    {
      rule: "crawl-too-fast",
      severity: "warning",
      message: `A line crosses the frame in ${t.toFixed(1)} s. The fastest released film takes ${fastestCrawl} s, and most take 10 to 13.`,
      ask: "The crawl is very fast.",
    },
  ];
}

export function typeFindings(roll: Roll): Finding[] {
  const style = resolveTextStyle(roll.styles, { style: "name" });
  const out: Finding[] = [];
  if (style.weight < lightestWeight) {
    out.push({
      rule: "thin-type",
      severity: "info",
      message: `Weight ${style.weight} is lighter than Regular. Thin type blurs and shimmers as it moves.`,
      ask: "The names are in a thin weight.",
    });
  }
  if (style.fontSize < smallestSize) {
    out.push({
      rule: "small-type",
      severity: "info",
      message: `Size ${style.fontSize} is smaller than any live-action feature since 2013 (about ${smallestSize}). Check it reads on a phone.`,
      ask: "The names are very small.",
    });
  }
  return out;
}

function edged(style: Partial<TextStyle> | undefined): boolean {
  return !!style && ((style.strokeWidth ?? 0) > 0 || !isBlank(style.shadowColor));
}

function hasContent(blocks: readonly Block[]): boolean {
  return blocks.some((b) => {
    switch (b.type) {
      case "pairs":
      case "names":
        return b.rows.some((r) => !isBlank(r.name));
      case "song":
        return b.rows.some((r) => !isBlank(r.title));
      case "card":
      case "text":
        return b.lines.some((l) => !isBlank(l));
      case "logo":
        return b.logos.some((l) => !isBlank(l.src));
    }
  });
}

export function legibilityFindings(roll: Roll): Finding[] {
  if (roll.config.background !== null || !hasContent(roll.blocks)) return [];
  if (Object.entries(roll.styles).some(([key, s]) => key !== "base" && edged(s))) return [];
  if (roll.blocks.some((b) => edged(b.style) || edged(b.headingStyle) || edged(b.roleStyle) || edged(b.detailsStyle))) {
    return [];
  }
  return [
    {
      rule: "legibility",
      severity: "info",
      message:
        "The background is transparent, which lays the credits over picture. An outline or a shadow keeps them readable when the shot behind them changes.",
      ask: "Credits over picture need an outline or a shadow.",
      ...citations.legibility,
    },
  ];
}
