// Questions the files left open, each with its answer buttons; the dialog of
// them (from the wizard and the landing note) and the landing's variant that
// makes the roll again from the same files.
import { useState } from "react";
import { questionKey, questionOptions, type IntakeAnswer, type IntakeQuestion } from "../model/nameKeys";
import { SheetFrame } from "../ui/SheetFrame";
import { count } from "./intakeTexts";

export function QuestionList({
  questions,
  answers,
  onAnswer,
  disabled = false,
}: {
  questions: readonly IntakeQuestion[];
  answers: Readonly<Record<string, IntakeAnswer>>;
  onAnswer: (key: string, answer: IntakeAnswer) => void;
  disabled?: boolean;
}) {
  return (
    <ul className="intake-questions">
      {questions.map((q) => {
        const key = questionKey(q);
        const current = answers[key] ?? q.likely;
        return (
          <li key={key} className="intake-question">
            <span className="intake-q-text">{q.message}</span>
            <span className="segbar" role="group" aria-label={q.message}>
              {questionOptions(q).map((o) => (
                <button
                  key={o.answer}
                  type="button"
                  className={`seg-b${current === o.answer ? " on" : ""}`}
                  aria-pressed={current === o.answer}
                  disabled={disabled}
                  onClick={() => onAnswer(key, o.answer)}
                >
                  {o.label}
                </button>
              ))}
            </span>
          </li>
        );
      })}
    </ul>
  );
}

export function QuestionsDialog({
  questions,
  answers,
  lede,
  onCancel,
  onApply,
}: {
  questions: readonly IntakeQuestion[];
  answers: Readonly<Record<string, IntakeAnswer>>;
  lede: string;
  onCancel: () => void;
  onApply: (answers: Record<string, IntakeAnswer>) => void;
}) {
  const [draft, setDraft] = useState<Record<string, IntakeAnswer>>(() => ({ ...answers }));
  const changed = questions.some((q) => (draft[questionKey(q)] ?? q.likely) !== (answers[questionKey(q)] ?? q.likely));
  return (
    <SheetFrame
      title={`${count(questions.length, "question")} from your files`}
      name="Answered the likely way"
      onClose={onCancel}
      wide
    >
      <div className="sheet-body intake-qdialog">
        <p className="intake-lede">{lede}</p>
        <QuestionList questions={questions} answers={draft} onAnswer={(k, a) => setDraft((d) => ({ ...d, [k]: a }))} />
      </div>
      <footer className="intake-foot">
        <button type="button" className="btn-ghost" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn-primary" disabled={!changed} onClick={() => onApply(draft)}>
          Use these answers
        </button>
      </footer>
    </SheetFrame>
  );
}

export const landingLede = "Change any that are wrong, and the roll is made again from the same files.";

export function LandingQuestions(props: Omit<Parameters<typeof QuestionsDialog>[0], "lede">) {
  return <QuestionsDialog {...props} lede={landingLede} />;
}
