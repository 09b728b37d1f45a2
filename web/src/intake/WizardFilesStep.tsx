// The wizard's files step: a large count (files read, then the credits made),
// a status line, the questions answered the likely way, choosing more files or
// starting over, the files as chips, a note on what they were, the music
// files' verdicts, and for a series the other episodes and songs questions.
import { useEffect, useRef, useState } from "react";
import type { IntakeAnswer } from "../model/nameKeys";
import type { FileRead } from "../reading/intakeTypes";
import { IntakeDropPrompt, MusicFileList } from "./IntakeCard";
import { count, filesNote, filesStatus, num, questionsLine, runsLine, type FilesPhase } from "./intakeTexts";
import { MissedBand, MissedDialog } from "./MissedPeople";
import { OtherEpisodesChoice, SongsQuestion } from "./OtherEpisodesChoice";
import { episodeShareLine } from "./seasonIntake";
import { QuestionsDialog } from "./QuestionsDialog";
import type { WizardIntake } from "./useWizardIntake";

const prefersReducedMotion = () =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

export const countMs = 700;
export const chipStepMs = 14;
const maxChipSteps = 30;

/** The shown value runs to the target over 700 ms with a cubic ease-out; it jumps under reduced motion. */
export function useRunningCount(target: number): number {
  const [shown, setShown] = useState(target);
  const from = useRef(target);
  useEffect(() => {
    if (prefersReducedMotion() || typeof requestAnimationFrame !== "function") {
      setShown(target);
      from.current = target;
      return;
    }
    const start = performance.now();
    const begin = from.current;
    let frame = requestAnimationFrame(function tick(t) {
      const k = Math.min(1, (t - start) / countMs);
      const v = Math.round(begin + (target - begin) * (1 - (1 - k) ** 3));
      from.current = v;
      setShown(v);
      if (k < 1) frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [target]);
  return shown;
}

const isPdfName = (name: string) => /\.pdf$/i.test(name);

/** How the note counts the files: call sheets, PDFs, spreadsheets, music files. */
export function fileKinds(results: readonly FileRead[]) {
  let callSheets = 0;
  let pdfs = 0;
  let sheets = 0;
  let music = 0;
  for (const r of results) {
    if (r.error) continue;
    if (r.music?.length) music++;
    else if (r.kind === "pdf" && r.day) callSheets++;
    else if (r.kind === "pdf") pdfs++;
    else sheets++;
  }
  return { callSheets, pdfs, sheets, music };
}

function phaseOf(intake: WizardIntake): FilesPhase {
  const s = intake.state;
  if (s.phase === "reading") return s.total > 0 && s.done === 0 && !s.name ? "opening" : "reading";
  if (s.phase === "merging") return "merging";
  if (intake.building) return "building";
  return "done";
}

export function WizardFilesStep({ intake, onChooseMore }: { intake: WizardIntake; onChooseMore: () => void }) {
  const [reviewing, setReviewing] = useState(false);
  const [missedOpen, setMissedOpen] = useState(false);
  const phase = phaseOf(intake);
  const results = intake.ready?.results ?? [];
  const s = intake.state;
  const reading = s.phase === "reading";
  const big = reading ? s.done : intake.credits > 0 ? intake.credits : intake.songs;
  const shown = useRunningCount(big);

  if (intake.names.length === 0) return <IntakeDropPrompt onChoose={onChooseMore} />;

  const episode = intake.startEpisode !== null && intake.episodes.length > 0 ? intake.startEpisode : null;
  const bigLabel = reading
    ? `of ${count(s.total, "file")}`
    : intake.credits > 0
      ? `${intake.credits === 1 ? "credit" : "credits"}${episode !== null ? ` in Episode ${episode}` : ""}`
      : intake.songs === 1
        ? "song"
        : "songs";
  const others = episode !== null ? intake.otherEpisodes(episode) : [];
  const otherEpisodeFile = (name: string) => {
    const r = results.find((x) => x.name === name);
    return intake.asksOthers && episode !== null && !!r?.episodes?.length && !r.episodes.includes(episode);
  };
  const setAside = intake.ready?.merged.files.filter((f) => f.replacedBy).length ?? 0;
  const note = filesNote({
    ...fileKinds(results),
    rollSheets: 0,
    setAside,
    episodes: [...new Set(results.flatMap((r) => r.episodes ?? []))],
    failed: intake.failed.map((f) => ({ name: f.name, error: f.error ?? "" })),
  });
  const pdfNames = intake.names.filter(isPdfName);
  const otherNames = intake.names.filter((n) => !isPdfName(n));
  const chipDelay = (i: number) => ({ animationDelay: `${Math.min(i, maxChipSteps) * chipStepMs}ms` });

  return (
    <div className="ny-files">
      <div className="ny-count">
        <span className="ny-count-n">{num(shown)}</span>
        <span className="ny-count-of">{bigLabel}</span>
      </div>
      <p className="ny-status" role="status">
        {phase === "reading"
          ? filesStatus("reading", {
              done: reading ? s.done : 0,
              total: reading ? s.total : 0,
              sections: 0,
              songs: 0,
              files: 0,
            })
          : phase === "done"
            ? filesStatus("done", { sections: intake.sections, songs: intake.songs, files: intake.readCount })
            : filesStatus(phase, { sections: 0, songs: 0, files: 0 })}
        {phase === "done" && episode !== null && intake.asksOthers && (
          <>
            {" "}
            {episodeShareLine({
              episode,
              alone: intake.creditsAlone,
              total: intake.credits,
              choice: intake.othersChoice,
              others,
            })}
          </>
        )}
        {phase === "done" && intake.seconds !== null && intake.made && <> {runsLine(intake.seconds)}</>}
      </p>
      {phase === "done" && intake.questions.length > 0 && (
        <p className="ny-questions">
          {questionsLine(intake.questions.length)}{" "}
          <button type="button" className="btn-quiet" onClick={() => setReviewing(true)}>
            Review
          </button>
        </p>
      )}
      {phase === "done" && intake.songsAsk && <SongsQuestion on={intake.songsOn} onAnswer={intake.setSongsOn} />}
      <div className="ny-actions">
        <button type="button" className="btn-ghost" onClick={onChooseMore}>
          Add more
        </button>
        <span className="ny-dot" aria-hidden="true">
          ·
        </span>
        <button type="button" className="btn-quiet" disabled={intake.reading} onClick={intake.clear}>
          Start over
        </button>
      </div>
      {pdfNames.length > 0 && (
        <div className="ny-chips-group">
          <div className="ny-chips-title">PDFs</div>
          <div className="ny-chips">
            {pdfNames.map((n, i) => (
              <span
                key={`${n}-${i}`}
                className={`ny-chip num${intake.fileState(n)}${otherEpisodeFile(n) ? " other" : ""}`}
                title={n}
                style={chipDelay(i)}
              >
                {String(i + 1).padStart(2, "0")}
              </span>
            ))}
          </div>
        </div>
      )}
      {otherNames.length > 0 && (
        <div className="ny-chips-group">
          <div className="ny-chips-title">Spreadsheets and other files</div>
          <div className="ny-chips">
            {otherNames.map((n, i) => (
              <span
                key={`${n}-${i}`}
                className={`ny-chip${intake.fileState(n)}`}
                style={chipDelay(pdfNames.length + i)}
              >
                {n}
              </span>
            ))}
          </div>
        </div>
      )}
      {note.length > 0 && (
        <div className="ny-note">
          {note.map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      )}
      <MusicFileList verdicts={intake.verdicts} />
      {phase === "done" && episode !== null && intake.asksOthers && (
        <OtherEpisodesChoice
          episode={episode}
          others={others}
          coverage={intake.coverage(episode)}
          choice={intake.othersChoice}
          onChoose={intake.setOthersChoice}
        />
      )}
      <MissedBand entries={intake.missed} decisions={intake.decisions} onReview={() => setMissedOpen(true)} />
      {missedOpen && (
        <MissedDialog
          entries={intake.missed}
          decisions={intake.decisions}
          samples={intake.samples}
          onDecide={(changes) => intake.setDecisions({ ...intake.decisions, ...changes })}
          onUndo={(key) => {
            const next = { ...intake.decisions };
            delete next[key];
            intake.setDecisions(next);
          }}
          onClose={() => setMissedOpen(false)}
        />
      )}
      {reviewing && (
        <QuestionsDialog
          questions={intake.questions}
          answers={intake.answers}
          lede="The roll is made again from the same files with your answers."
          onCancel={() => setReviewing(false)}
          onApply={(a: Record<string, IntakeAnswer>) => {
            intake.setAnswers(a);
            setReviewing(false);
          }}
        />
      )}
    </div>
  );
}
