// Questions the files left open, each with its answer buttons; the dialog of
// them (from the wizard and the landing note) and the landing's variant that
// makes the roll again from the same files.
import { memo, useCallback, useState } from "react";
import { questionKey, questionOptions, type IntakeAnswer, type IntakeQuestion } from "../model/nameKeys";
import { SheetFrame } from "../ui/SheetFrame";
import { count } from "./intakeTexts";
import { WindowedList, windowedFrom } from "../ui/windowed";

const QuestionRow = memo(function QuestionRow({
  q,
  current,
  disabled,
  onAnswer,
  item: Item,
}: {
  q: IntakeQuestion;
  current: IntakeAnswer;
  disabled: boolean;
  onAnswer: (key: string, answer: IntakeAnswer) => void;
  item: "li" | "div";
}) {
  const key = questionKey(q);
  return (
    <Item className="intake-question" role={Item === "div" ? "listitem" : undefined}>
      <span className="intake-q-text" title={Item === "div" ? q.message : undefined}>
        {q.message}
      </span>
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
    </Item>
  );
});

/** Each question with its answers; one answered draws again only its own row, and a long list only the rows in view. */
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
  const row = (q: IntakeQuestion, item: "li" | "div") => (
    <QuestionRow
      key={questionKey(q)}
      q={q}
      current={answers[questionKey(q)] ?? q.likely}
      disabled={disabled}
      onAnswer={onAnswer}
      item={item}
    />
  );
  if (questions.length < windowedFrom)
    return <ul className="intake-questions">{questions.map((q) => row(q, "li"))}</ul>;
  return (
    <WindowedList
      items={questions}
      rowHeight={questionHeight}
      keyOf={questionKey}
      render={(q) => row(q, "div")}
      className="intake-questions"
      role="list"
    />
  );
}

// A long list's rows are one line each, so that each has its place before it is drawn.
const questionHeight = 42;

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
  const setAnswer = useCallback((k: string, a: IntakeAnswer) => setDraft((d) => ({ ...d, [k]: a })), []);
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
        <QuestionList questions={questions} answers={draft} onAnswer={setAnswer} />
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
