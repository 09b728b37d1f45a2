// The intake overlay: the reading's progress, then the review of what the
// files add (questions, new people by section, songs, music files, standard
// titles, differently written credits, what is already on the sheet and the
// files that failed) with the button that applies it.
import { useCallback, useMemo, useRef, useState, type ReactNode } from "react";
import type { Roll } from "../model/roll";
import type { IntakeRecord } from "../model/sources";
import type { FileRead } from "../reading/intakeTypes";
import { missingDepartments, type MergedReads } from "../reading/mergeReads";
import { notPeopleKeys, type MissedDecision } from "../reading/crew/missedPeople";
import type { IntakeAnswer } from "../model/nameKeys";
import {
  applyReview,
  asksAboutSongs,
  decidedReading,
  readingMissedEntries,
  reviewLists,
  reviewPeople,
  reviewView,
  shownQuestions,
  songKey,
  tvSongsQuestion,
  type KeptReview,
  type ReviewMode,
} from "../reading/reviewModel";
import { goodResults, type BuiltRoll } from "../reading/rollFromReads";
import { musicVerdicts, songsFromMusic, type SongPlan } from "../reading/music/songs";
import { countRecordedReads } from "../reading/intakeRecords";
import { CollapsibleSection } from "../ui/CollapsibleSection";
import { useFocusTrap } from "../ui/useFocusTrap";
import { MusicFileList } from "./IntakeCard";
import { applyLabel, count, notInFilesLine, num, reviewEyebrow, reviewHeading } from "./intakeTexts";
import { innerDialogOpen } from "./innerDialogs";
import { MissedBand, MissedDialog } from "./MissedPeople";
import { QuestionList } from "./QuestionsDialog";
import { Checkbox, SectionList, type RowMarks } from "./ReviewPeople";
import { WindowedList } from "../ui/windowed";
import type { ReadingState } from "./useIntakeReading";

export interface IntakeOverlayProps {
  state: ReadingState<MergedReads>;
  roll: Roll;
  mode: ReviewMode;
  tv?: boolean;
  busy?: boolean;
  kept: KeptReview;
  onKeep: (kept: KeptReview) => void;
  onCancelRead: () => void;
  onChooseMore: () => void;
  onApply: (built: BuiltRoll) => void;
  onClose: () => void;
  by?: { id: string; name: string };
}

const groupDelay = (i: number) => ({ animationDelay: `${i * 40}ms` });

function Group({
  title,
  note,
  open,
  index,
  children,
}: {
  title: string;
  note?: ReactNode;
  open?: boolean;
  index: number;
  children: ReactNode;
}) {
  return (
    <div className="intake-group" style={groupDelay(index)}>
      <CollapsibleSection title={title} note={note} scope="intake" defaultOpen={open ?? true}>
        {children}
      </CollapsibleSection>
    </div>
  );
}

function songLine(s: SongPlan): string {
  const parts = [
    s.row.writtenBy ? `Written by ${s.row.writtenBy}` : "",
    s.row.performedBy ? `Performed by ${s.row.performedBy}` : "",
    s.row.courtesyOf ? `Courtesy of ${s.row.courtesyOf}` : "",
    s.row.licensedBy ?? "",
  ];
  return parts.filter(Boolean).join(" · ");
}

export function IntakeOverlay(props: IntakeOverlayProps) {
  const { state, onClose, onCancelRead, busy = false } = props;
  const running = state.phase === "reading" || state.phase === "merging";
  const trap = useFocusTrap(() => {
    if (innerDialogOpen()) return;
    if (running) onCancelRead();
    else if (!busy) onClose();
  }, state.phase !== "idle");
  if (state.phase === "idle") return null;
  return (
    <div className="intake-overlay">
      <div {...trap} className="intake" aria-label="The Nettery">
        {state.phase === "ready" ? (
          <Review {...props} results={state.results} merged={state.merged} />
        ) : (
          <Progress state={state} onStop={onCancelRead} />
        )}
      </div>
    </div>
  );
}

function Progress({ state, onStop }: { state: ReadingState<MergedReads>; onStop: () => void }) {
  const merging = state.phase === "merging";
  const done = state.phase === "reading" ? state.done : 0;
  const total = state.phase === "reading" || state.phase === "merging" ? state.total : 0;
  return (
    <>
      <header className="intake-head">
        <div className="intake-titles">
          <div className="intake-eyebrow">{merging ? "Almost there" : "Reading your files"}</div>
          <h2 className="intake-heading">
            {merging ? "Putting the crew together" : `${num(done)} of ${count(total, "file")}`}
          </h2>
        </div>
      </header>
      <div className="intake-body">
        <div
          className="intake-bar"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={merging ? 100 : total ? Math.round((done / total) * 100) : 0}
        >
          <span style={{ width: `${merging ? 100 : total ? Math.round((done / total) * 100) : 0}%` }} />
        </div>
        <div className="intake-last">{state.phase === "reading" ? state.name : ""}</div>
      </div>
      {!merging && (
        <footer className="intake-foot">
          <button type="button" className="btn-ghost" onClick={onStop}>
            Stop
          </button>
        </footer>
      )}
    </>
  );
}

function Review({
  roll,
  mode,
  tv = false,
  busy = false,
  kept: given,
  onKeep,
  onChooseMore,
  onApply,
  onClose,
  results: read,
  merged: mergedRead,
  by,
}: IntakeOverlayProps & { results: FileRead[]; merged: MergedReads }) {
  const kept = given;
  const [missedOpen, setMissedOpen] = useState(false);
  const recordedNotPeople = useMemo(() => (roll.intake as IntakeRecord | undefined)?.notPeople ?? [], [roll.intake]);
  const decisions = useMemo(() => kept.missed ?? {}, [kept.missed]);
  const entries = useMemo(
    () => readingMissedEntries(read, mergedRead, roll, recordedNotPeople),
    [read, mergedRead, roll, recordedNotPeople],
  );
  // Once anything is decided, the reads take the decisions and are merged again.
  const { results, merged } = useMemo(
    () => decidedReading(read, mergedRead, entries, decisions, recordedNotPeople),
    [read, mergedRead, entries, decisions, recordedNotPeople],
  );
  const samples = useMemo(
    () => Object.fromEntries(read.filter((r) => r.read.layout).map((r) => [r.id, r.read.layout as string])),
    [read],
  );
  const notPeople = [...recordedNotPeople, ...notPeopleKeys(decisions)];
  const answers = kept.answers;
  const base = useMemo(() => reviewPeople(roll, merged, answers), [roll, merged, answers]);
  // Questions are chosen once per reading, with the likely answers: answering one never hides another.
  const questions = useMemo(() => shownQuestions(mode, merged, roll), [mode, merged, roll]);
  // Each part is worked out again only when what it reads changes: an answer the people, an untick the counts.
  const good = useMemo(() => goodResults(results), [results]);
  const songs = useMemo(() => songsFromMusic(good), [good]);
  const lists = useMemo(() => reviewLists(results, base, songs), [results, base, songs]);
  const { left: leftIds, taken: takenIds, songsOff } = kept;
  const view = useMemo(
    () => reviewView(mode, roll, { left: leftIds, taken: takenIds, songsOff }, base, lists, questions, tv),
    [mode, roll, leftIds, takenIds, songsOff, base, lists, questions, tv],
  );
  const left = useMemo(() => new Set(leftIds), [leftIds]);
  const taken = useMemo(() => new Set(takenIds), [takenIds]);
  const off = useMemo(() => new Set(songsOff), [songsOff]);

  const intake = roll.intake as IntakeRecord | undefined;
  const before = intake ? countRecordedReads(intake, good) : good.filter((r) => r.cached).length;
  const verdicts = useMemo(() => musicVerdicts(good), [good]);
  const musicOnly = good.length > 0 && good.every((r) => r.music?.length);
  const counts = {
    files: results.length,
    good: good.length,
    days: merged.days,
    people: view.people.length,
    songs: view.songs.length,
    before,
    recorded: !!intake,
    added: view.comparison.new.length,
    different: view.comparison.different.length,
    musicOnly,
  };
  const songsAdded = view.songsAdded + view.songsFilled;
  const nothing = view.added === 0 && view.updated === 0 && songsAdded === 0;
  const askSongs = asksAboutSongs(roll, tv, view.songs);

  // Stable handlers, so that unticking one person or answering one question draws again only its row.
  const latest = useRef({ kept, onKeep });
  latest.current = { kept, onKeep };
  const toggleMany = useCallback((ids: readonly string[], on: boolean) => {
    const { kept: k, onKeep: keep } = latest.current;
    const next = new Set(k.left);
    for (const id of ids) {
      if (on) next.delete(id);
      else next.add(id);
    }
    keep({ ...k, left: [...next] });
  }, []);
  const toggle = useCallback((id: string, on: boolean) => toggleMany([id], on), [toggleMany]);
  const answer = useCallback((key: string, a: IntakeAnswer) => {
    const { kept: k, onKeep: keep } = latest.current;
    keep({ ...k, answers: { ...k.answers, [key]: a } });
  }, []);
  const songOn = (s: SongPlan, on: boolean) => {
    const next = new Set(off);
    if (on) next.delete(songKey(s));
    else next.add(songKey(s));
    onKeep({ ...kept, songsOff: [...next] });
  };
  const apply = () =>
    onApply(
      applyReview(roll, results, merged, kept, view, {
        now: new Date().toISOString(),
        tv,
        by: by?.id,
        byName: by?.name,
        notPeople,
      }),
    );
  const decide = (next: Record<string, MissedDecision>) => onKeep({ ...kept, missed: next });

  const failed = results.filter((r) => r.error);
  const replaced = merged.files.filter((f) => f.replacedBy);
  const manyDays = merged.days > 1;
  const pictures = useMemo(() => new Set(results.filter((r) => r.fromPicture).map((r) => r.id)), [results]);
  const leftBefore = useMemo(() => new Set(intake?.leftOut ?? []), [intake]);
  const marks = useMemo<RowMarks>(
    () => ({ days: manyDays, standard: kept.standard, pictures, leftBefore }),
    [manyDays, kept.standard, pictures, leftBefore],
  );
  const missing = mode === "start" ? missingDepartments(view.sections.map((s) => ({ heading: s.heading }))) : [];
  let gi = 0;

  return (
    <>
      <header className="intake-head">
        <div className="intake-titles">
          <div className="intake-eyebrow">{reviewEyebrow(counts)}</div>
          <h2 className="intake-heading">{reviewHeading(mode, counts)}</h2>
        </div>
        <button type="button" className="btn-ghost" disabled={busy} onClick={onChooseMore}>
          Add more files
        </button>
      </header>
      <div className="intake-body">
        <MissedBand entries={entries} decisions={decisions} compact onReview={() => setMissedOpen(true)} />
        {missedOpen && (
          <MissedDialog
            entries={entries}
            decisions={decisions}
            samples={samples}
            onDecide={(changes) => decide({ ...(latest.current.kept.missed ?? {}), ...changes })}
            onUndo={(key) => {
              const next = { ...(latest.current.kept.missed ?? {}) };
              delete next[key];
              decide(next);
            }}
            onClose={() => setMissedOpen(false)}
          />
        )}
        {questions.length > 0 && (
          <Group
            title="Questions"
            note="Answered the likely way. Change any that are wrong."
            open={questions.length <= 6}
            index={gi++}
          >
            <QuestionList questions={questions} answers={answers} onAnswer={answer} />
          </Group>
        )}
        {view.comparison.new.length > 0 && (
          <Group
            title={mode === "start" ? "Crew" : "New"}
            note={
              mode === "start" ? "Untick anyone to leave out." : "Not on the sheet yet. Untick anyone to leave out."
            }
            index={gi++}
          >
            <SectionList
              sections={view.sections}
              left={left}
              marks={marks}
              onToggle={toggle}
              onToggleMany={toggleMany}
            />
          </Group>
        )}
        {view.songs.length > 0 && (
          <Group
            title="Songs"
            note={
              view.songsAdded + view.songsFilled > 0
                ? `${num(view.songsAdded)} new${view.songsFilled > 0 ? `, ${num(view.songsFilled)} filled in` : ""}. Every line already on the sheet is kept.`
                : "The sheet already has these songs."
            }
            index={gi++}
          >
            {askSongs && (
              <div className="intake-question">
                <span className="intake-q-text">{tvSongsQuestion}</span>
                <span className="segbar" role="group" aria-label={tvSongsQuestion}>
                  <button
                    type="button"
                    className={`seg-b${kept.songsAnswer === "add" ? " on" : ""}`}
                    onClick={() =>
                      onKeep({
                        ...kept,
                        songsAnswer: "add",
                        songsOff: view.songs.filter((s) => s.optional).map(songKey),
                      })
                    }
                  >
                    Add songs
                  </button>
                  <button
                    type="button"
                    className={`seg-b${kept.songsAnswer === "leave" ? " on" : ""}`}
                    onClick={() => onKeep({ ...kept, songsAnswer: "leave", songsOff: view.songs.map(songKey) })}
                  >
                    Leave off
                  </button>
                </span>
              </div>
            )}
            {view.songs.map((s) => {
              const on = !off.has(songKey(s));
              return (
                <div key={songKey(s)} className={`intake-song${on ? "" : " off"}`}>
                  <Checkbox checked={on} label={s.row.title} onChange={(v) => songOn(s, v)} />
                  <span>
                    {s.row.title} <span className="intake-song-meta">{songLine(s)}</span>
                  </span>
                  <span className="intake-chips">
                    {s.optional && (
                      <span className="intake-chip" title={s.optional}>
                        {s.status ?? "From a music log"}
                      </span>
                    )}
                    {s.missing.includes("performedBy") && <span className="intake-chip">Needs Performed by</span>}
                    {s.missing.includes("courtesyOf") && <span className="intake-chip">Needs Courtesy of</span>}
                  </span>
                </div>
              );
            })}
          </Group>
        )}
        {verdicts.length > 0 && (
          <Group
            title="Music files"
            note="What each music file is, and whether it is enough for song credits."
            open={view.songs.length === 0}
            index={gi++}
          >
            <MusicFileList verdicts={verdicts} />
          </Group>
        )}
        {missing.length > 0 && (
          <p className="intake-missing">
            <b>Not in your files:</b> {notInFilesLine(missing)} Add them on the sheet when you have the names.
          </p>
        )}
        {view.standard.length > 0 && (
          <Group
            title="Standard titles"
            note="How these files write a title, and how the roll will write it."
            index={gi++}
          >
            <label className="intake-question">
              <Checkbox
                checked={kept.standard}
                label={`Write ${count(view.standard.length, "title")} the standard way`}
                onChange={(v) => onKeep({ ...kept, standard: v })}
              />
              <span className="intake-q-text">Write {count(view.standard.length, "title")} the standard way</span>
            </label>
            {view.standard.map((c) => (
              <div key={c.from} className="intake-std">
                <span>{c.from}</span>
                <span aria-hidden="true">→</span>
                <span>{c.to}</span>
                <span>{c.count > 1 ? `×${num(c.count)}` : ""}</span>
              </div>
            ))}
          </Group>
        )}
        {view.comparison.different.length > 0 && (
          <Group
            title="Written differently"
            note="On the sheet, written another way in the files. Tick to use the files' version."
            index={gi++}
          >
            <WindowedList
              items={view.comparison.different}
              rowHeight={26}
              keyOf={(d) => d.person.id}
              render={(d) => (
                <div key={d.person.id} className="intake-diff">
                  <Checkbox
                    checked={taken.has(d.person.id)}
                    label={d.person.name}
                    onChange={(v) => {
                      const next = new Set(taken);
                      if (v) next.add(d.person.id);
                      else next.delete(d.person.id);
                      onKeep({ ...kept, taken: [...next] });
                    }}
                  />
                  <span>
                    Sheet: {d.what !== "spelling" ? <mark>{d.credit.role}</mark> : d.credit.role}{" "}
                    {d.what !== "title" ? <mark>{d.credit.name}</mark> : d.credit.name}
                  </span>
                  <span>
                    Files: {d.what !== "spelling" ? <mark>{d.person.role}</mark> : d.person.role}{" "}
                    {d.what !== "title" ? <mark>{d.person.name}</mark> : d.person.name}
                  </span>
                </div>
              )}
            />
          </Group>
        )}
        {mode === "add" && view.comparison.already.length > 0 && (
          <Group title="Already on the sheet" open={false} index={gi++}>
            <WindowedList
              items={view.comparison.already}
              rowHeight={24}
              keyOf={(a) => a.person.id}
              render={(a) => (
                <div key={a.person.id} className="intake-file">
                  {a.credit.role} {a.credit.name}
                </div>
              )}
            />
          </Group>
        )}
        {(failed.length > 0 || replaced.length > 0) && (
          <Group
            title="Files"
            note={failed.length ? `${count(failed.length, "file")} could not be read.` : undefined}
            open={good.length === 0}
            index={gi}
          >
            {failed.map((f) => (
              <div key={f.id} className="intake-file">
                {f.name}: <span className="intake-file-error">{f.error}</span>
                {f.detail && (
                  <details className="intake-file-detail">
                    <summary>Details</summary>
                    <code>{f.detail}</code>
                  </details>
                )}
              </div>
            ))}
            {replaced.map((f) => (
              <div key={f.id} className="intake-file">
                {f.name}: Replaced by {merged.files.find((x) => x.id === f.replacedBy)?.name ?? "a later version"}, a
                revised sheet for the same day.
              </div>
            ))}
          </Group>
        )}
      </div>
      <footer className="intake-foot">
        <button type="button" className="btn-ghost" disabled={busy} onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn-primary" disabled={busy || nothing} onClick={apply}>
          {applyLabel(mode, { added: view.added, updated: view.updated, songs: songsAdded, busy })}
        </button>
      </footer>
    </>
  );
}
