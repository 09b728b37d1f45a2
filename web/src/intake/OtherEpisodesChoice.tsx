// The wizard's question about a series' other episodes: whether the people on
// their sheets join this episode's roll (its crew, everyone, or nobody).
import { tvSongsQuestion } from "../reading/reviewModel";
import { othersChoices, othersQuestion, type Coverage, type OthersChoice } from "./seasonIntake";

export interface OtherEpisodesChoiceProps {
  episode: number;
  others: readonly number[];
  coverage: Coverage | null;
  choice: OthersChoice;
  onChoose: (choice: OthersChoice) => void;
}

export function OtherEpisodesChoice({ episode, others, coverage, choice, onChoose }: OtherEpisodesChoiceProps) {
  const question = othersQuestion(episode, others, coverage);
  return (
    <div className="ny-others" role="group" aria-label={question}>
      <p className="ny-others-q">{question}</p>
      <div className="segbar">
        {othersChoices.map(([value, label]) => (
          <button
            key={value}
            type="button"
            className={`seg-b${value === choice ? " on" : ""}`}
            aria-pressed={value === choice}
            onClick={() => onChoose(value)}
          >
            {label}
          </button>
        ))}
      </div>
    </div>
  );
}

/** The series' songs question, with the answer given so far. */
export function SongsQuestion({ on, onAnswer }: { on: boolean | null; onAnswer: (on: boolean) => void }) {
  const answers: [boolean, string][] = [
    [true, "Add songs"],
    [false, "Leave off"],
  ];
  return (
    <div className="intake-question ny-songs-q">
      <span className="intake-q-text">{tvSongsQuestion}</span>
      <span className="segbar" role="group" aria-label={tvSongsQuestion}>
        {answers.map(([value, label]) => (
          <button
            key={label}
            type="button"
            className={`seg-b${on === value ? " on" : ""}`}
            aria-pressed={on === value}
            onClick={() => onAnswer(value)}
          >
            {label}
          </button>
        ))}
      </span>
    </div>
  );
}
