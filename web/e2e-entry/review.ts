// Test-only entry: the intake review of a large reading mounted in the real
// web view as the editor mounts it (the kept state sorted in the same way),
// into a starter roll or the large benchmark roll, timed from mount to the
// frame after it is painted (and its script work alone); then one step at a
// time, so that the benchmark can read the page thread's processor time
// around each: an untick, an answer, and the same wait with nothing changed.
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { IntakeOverlay } from "../src/intake/IntakeOverlay";
import { newRollConfig } from "../src/model/roll";
import { buildNewRoll } from "../src/model/templates";
import type { CreditRead } from "../src/reading/crew/read";
import type { FileRead } from "../src/reading/intakeTypes";
import { mergeReads } from "../src/reading/mergeReads";
import type { KeptReview } from "../src/reading/reviewModel";
import { useKeptReview } from "../src/intake/useKeptReview";
import type { Roll } from "../src/model/roll";
import { largeRoll } from "./largeRoll";

const titles: [string, string][] = [
  ["Gaffer", "ELECTRIC"],
  ["Best Boy Electric", "ELECTRIC"],
  ["Key Grip", "GRIP"],
  ["Dolly Grip", "GRIP"],
  ["First Assistant Camera", "CAMERA"],
  ["Boom Operator", "SOUND"],
  ["Set Dresser", "SET DECORATION"],
  ["Makeup Artist", "MAKEUP"],
  ["Hair Stylist", "HAIR"],
  ["Costumer", "COSTUME"],
  ["Production Assistant", "PRODUCTION"],
  ["Driver", "TRANSPORTATION"],
];
const firsts = (
  "John Mary Peter Linda David Sarah James Anna Robert Laura Omar Priya Kenji Ines Tomas Greta Hugo Nadia Felix Olga " +
  "Pavel Rosa Samir Tilde Ulrich Vera Walter Xenia Yusuf Zora Arne Bianca Cyril Dagny Emil Fatima Gustav Helga Ivo Jolene"
).split(" ");
const lasts = (
  "Smith Okafor Brandt Garcia Miller Novak Lopez Wilson Moreau Tanaka Quist Martin Clarke Lindqvist Walker Haddad Ferreira " +
  "Kowalski Nakamura Osei Petrov Rossi Schmidt Takahashi Underwood Vargas Weber Xu Yilmaz Zhang Abbott Bauer Castillo Dubois Eriksen " +
  "Fontaine Gallagher Horvat Ibarra Jansen"
).split(" ");

/** 1,500 people over 30 call sheets of 50, with a few near spellings that become questions. */
function reads(people: number): FileRead[] {
  const sheets: FileRead[] = [];
  const perSheet = 50;
  for (let s = 0; s < people / perSheet; s++) {
    const credits: CreditRead[] = [];
    for (let i = 0; i < perSheet; i++) {
      const n = s * perSheet + i;
      const [role, department] = titles[n % titles.length];
      const who = (k: number) => `${firsts[k % firsts.length]} ${lasts[Math.floor(k / firsts.length) % lasts.length]}`;
      let name = who(n);
      // A few near spellings of earlier people, which the merge asks about.
      if (i === 0 && s % 3 === 1) name = `${who(n - perSheet)}e`;
      credits.push({ row: i + 1, kind: "crew", role, name, department, departmentFrom: "title" });
    }
    sheets.push({
      id: `sheet-${s}`,
      name: `Call sheet ${s + 1}.pdf`,
      kind: "pdf",
      cached: false,
      day: `2026-03-${String((s % 28) + 1).padStart(2, "0")}`,
      read: { credits, skipped: [], columns: [], questions: [], structure: [] },
    });
  }
  return sheets;
}

const nextFrame = () =>
  new Promise<number>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(performance.now()))));

let mounted: { host: HTMLElement; unmount: () => void } | null = null;

/** Mounts the review of `people` read from call sheets, into a starter roll or the large roll. */
async function open(people: number, into: "starter" | "large" = "starter") {
  close();
  const results = reads(people);
  const merged = mergeReads(results);
  const roll: Roll = into === "large" ? largeRoll() : buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
  const state = { phase: "ready" as const, results, merged };
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  function Host() {
    const [kept, setKept] = useState<KeptReview | null>(null);
    const current = useKeptReview(state, kept, roll, false);
    return createElement(IntakeOverlay, {
      state,
      roll,
      mode: "add",
      kept: current!,
      onKeep: setKept,
      onCancelRead() {},
      onChooseMore() {},
      onApply() {},
      onClose() {},
    });
  }
  const t0 = performance.now();
  flushSync(() => root.render(createElement(Host)));
  const openJs = performance.now() - t0;
  const openMs = (await nextFrame()) - t0;
  mounted = { host, unmount: () => root.unmount() };
  return { openJs, openMs, rows: host.querySelectorAll(".intake-person").length, questions: merged.questions.length };
}

function close() {
  mounted?.unmount();
  mounted?.host.remove();
  mounted = null;
}

/** The wait for a painted frame with nothing changed. */
async function idle(): Promise<number> {
  const t = performance.now();
  return (await nextFrame()) - t;
}

async function timed(click: () => void) {
  const t = performance.now();
  flushSync(click);
  const js = performance.now() - t;
  const ms = (await nextFrame()) - t;
  return { ms, js, rows: mounted!.host.querySelectorAll(".intake-person").length };
}

/** Unticks (or ticks again) the i-th person in view: ms to the painted frame and its script. */
const untick = (i: number) =>
  timed(() => mounted!.host.querySelectorAll<HTMLInputElement>(".intake-person input")[(i * 3) % 12].click());

/** Changes the first question's answer to one it does not have: ms to the painted frame and its script. */
const answer = () =>
  timed(() => mounted!.host.querySelector<HTMLButtonElement>(".intake-question .seg-b:not(.on)")!.click());

(globalThis as Record<string, unknown>).orvaneReview = { open, idle, untick, answer, close };
