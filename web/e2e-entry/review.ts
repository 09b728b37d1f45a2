// Test-only entry: the intake review of a large reading mounted in the real
// web view, timed from mount to the frame after it is painted (and its script work
// alone), and an untick and an answer timed the same way, beside the same wait
// with nothing changed.
import { createElement, useState } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { IntakeOverlay } from "../src/intake/IntakeOverlay";
import { newRollConfig } from "../src/model/roll";
import { buildNewRoll } from "../src/model/templates";
import type { CreditRead } from "../src/reading/crew/read";
import type { FileRead } from "../src/reading/intakeTypes";
import { mergeReads } from "../src/reading/mergeReads";
import { keptFor, type KeptReview } from "../src/reading/reviewModel";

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

async function review(people: number) {
  const results = reads(people);
  const merged = mergeReads(results);
  const roll = buildNewRoll({ config: newRollConfig("film"), kind: "simple" });
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  let setKept: (k: KeptReview) => void = () => {};
  function Host() {
    const [kept, set] = useState<KeptReview>(() => keptFor(null, merged, undefined, [], false));
    setKept = set;
    return createElement(IntakeOverlay, {
      state: { phase: "ready", results, merged },
      roll,
      mode: "add",
      kept,
      onKeep: set,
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
  const rows = host.querySelectorAll(".intake-person").length;

  // The same wait with nothing changed: the yardstick of this machine.
  const idle: number[] = [];
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    idle.push((await nextFrame()) - t);
  }
  const toggles: number[] = [];
  const js: number[] = [];
  for (let i = 0; i < 5; i++) {
    const box = host.querySelectorAll<HTMLInputElement>(".intake-person input")[i * 3];
    const t = performance.now();
    flushSync(() => box.click());
    js.push(performance.now() - t);
    toggles.push((await nextFrame()) - t);
  }
  const answers: number[] = [];
  const answerJs: number[] = [];
  for (let i = 0; i < 3; i++) {
    const buttons = [...host.querySelectorAll<HTMLButtonElement>(".intake-question .seg-b:not(.on)")];
    const t = performance.now();
    flushSync(() => buttons[0]?.click());
    answerJs.push(performance.now() - t);
    answers.push((await nextFrame()) - t);
  }
  void setKept;
  root.unmount();
  host.remove();
  return { openJs, toggleJs: js, answerJs, openMs, rows, questions: merged.questions.length, toggles, answers, idle };
}

(globalThis as Record<string, unknown>).orvaneReview = { review };
