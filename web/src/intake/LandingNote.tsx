// The note shown in the editor after a production was built from files: what
// was made, the questions answered the likely way with a way to review them,
// and a dismiss button.
import { landingLine, questionsLine } from "./intakeTexts";

export interface LandingCounts {
  credits: number;
  songs: number;
  sections: number;
  files: number;
}

export function LandingNote({
  counts,
  questions,
  onReview,
  onDismiss,
}: {
  counts: LandingCounts;
  questions: number;
  onReview: () => void;
  onDismiss: () => void;
}) {
  return (
    <div className="landing-note" role="status">
      <span className="landing-text">{landingLine(counts)}</span>
      {questions > 0 && (
        <>
          <span className="landing-questions">{questionsLine(questions)}</span>
          <button type="button" className="btn-quiet landing-review" onClick={onReview}>
            Review
          </button>
        </>
      )}
      <button type="button" className="landing-dismiss" aria-label="Dismiss" title="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
