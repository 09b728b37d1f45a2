// The editor's landing after a production was built from files: the note with
// its counts until the roll changes in more than its sources, and the landing
// questions, whose answers make the roll again from the same files.
import { useEffect, useRef, useState } from "react";
import type { RollAction } from "../edit/actionTypes";
import type { IntakeAnswer } from "../model/nameKeys";
import type { Roll } from "../model/roll";
import { creditTotal } from "../model/labels";
import {
  rebuildFromReview,
  reviewQuestions,
  rollChangedBesidesSources,
  type ReviewRecord,
} from "../reading/rollFromReads";
import { GlowEdge } from "./glow";
import { LandingNote, type LandingCounts } from "./LandingNote";
import { LandingQuestions } from "./QuestionsDialog";
import { creditSections } from "./useWizardIntake";

export interface LandingGiven extends LandingCounts {
  review?: unknown;
}

export const landingIntroMs = 2600;

const isReview = (r: unknown): r is ReviewRecord => !!r && typeof r === "object" && "merged" in r && "results" in r;

export function EditorLanding({
  landing,
  roll,
  dispatch,
  tv = false,
}: {
  landing: LandingGiven;
  roll: Roll;
  dispatch: (a: RollAction) => void;
  tv?: boolean;
}) {
  const [counts, setCounts] = useState<LandingCounts>(() => ({
    credits: landing.credits,
    songs: landing.songs,
    sections: landing.sections,
    files: landing.files,
  }));
  const [review, setReview] = useState<ReviewRecord | null>(() => (isReview(landing.review) ? landing.review : null));
  const [open, setOpen] = useState(true);
  const [asking, setAsking] = useState(false);
  const baseline = useRef(roll);
  // The window's edge glows while the new roll lands.
  const [intro, setIntro] = useState(true);
  useEffect(() => {
    const t = setTimeout(() => setIntro(false), landingIntroMs);
    return () => clearTimeout(t);
  }, []);

  useEffect(() => {
    if (open && rollChangedBesidesSources(baseline.current, roll)) setOpen(false);
  }, [roll, open]);

  if (!open) return intro ? <GlowEdge on run /> : null;
  const questions = review ? reviewQuestions(review.merged.questions) : [];

  const apply = (answers: Record<string, IntakeAnswer>) => {
    if (!review) return;
    const choices = { ...review.choices, answers: { ...review.choices.answers, ...answers } };
    const next = rebuildFromReview(roll, review, choices, { now: new Date().toISOString(), tv });
    baseline.current = next;
    dispatch({ type: "replaceRoll", roll: next });
    setReview({ ...review, choices });
    setCounts((c) => ({ ...c, credits: creditTotal(next), sections: creditSections(next) }));
    setAsking(false);
  };

  return (
    <>
      {intro && <GlowEdge on run />}
      <LandingNote
        counts={counts}
        questions={questions.length}
        onReview={() => setAsking(true)}
        onDismiss={() => setOpen(false)}
      />
      {asking && review && (
        <LandingQuestions
          questions={questions}
          answers={review.choices.answers}
          onCancel={() => setAsking(false)}
          onApply={apply}
        />
      )}
    </>
  );
}
