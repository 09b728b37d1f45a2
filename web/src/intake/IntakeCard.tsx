// The wizard's intake card (the way into building a roll from files), the drop
// prompt shown in the wizard's files step and the editor's intake panel, and
// the list of what each music file is.
import type { MusicVerdictEntry } from "../reading/music/songs";
import { cardBuiltLine, musicVerdictLine, num } from "./intakeTexts";

export const wizardFileKinds = ["PDF", "Excel", "Numbers", "CSV", "Audio"] as const;

export function NetteryMark() {
  return (
    <svg className="ny-mark" width="28" height="28" viewBox="0 0 28 28" aria-hidden="true">
      <path
        d="M4 6h20M4 12h20M4 18h20M8 3v22M14 3v22M20 3v22"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.4"
        strokeLinecap="round"
      />
    </svg>
  );
}

export function IntakeCard({
  kinds = wizardFileKinds,
  line,
  built,
  onOpen,
}: {
  kinds?: readonly string[];
  line?: string;
  built?: { credits: number; files: number } | null;
  onOpen: () => void;
}) {
  return (
    <button type="button" className="intake-card" onClick={onOpen}>
      <NetteryMark />
      <span className="ny-eyebrow">The Nettery</span>
      <span className="ny-title">Throw it all in</span>
      <span className="ny-text">
        Call sheets. Wrapbook exports. Music cue sheets. The Nettery reads hundreds of production documents, sorts the
        names, and builds the credits in seconds. Never build the spreadsheet yourself.
      </span>
      <span className="ny-kinds">
        {kinds.map((k) => (
          <span key={k} className="ny-kind">
            {k}
          </span>
        ))}
      </span>
      {line && <span className="ny-line">{line}</span>}
      {built && built.credits > 0 && <span className="ny-built">{cardBuiltLine(built.credits, built.files)}</span>}
    </button>
  );
}

export function IntakeDropPrompt({ onChoose, disabled = false }: { onChoose: () => void; disabled?: boolean }) {
  return (
    <div className="intake-drop">
      <NetteryMark />
      <h3 className="ny-drop-title">Drop everything the production has</h3>
      <p className="ny-drop-text">
        Call sheets. Crew lists. Wrapbook exports. Cue sheets, and even the library tracks themselves. The Nettery sorts
        the names for you. You can even come back later and add more documents.
      </p>
      <button type="button" className="btn-primary" disabled={disabled} onClick={onChoose}>
        Choose files
      </button>
    </div>
  );
}

export const maxTodos = 4;

export function MusicFileList({ verdicts }: { verdicts: readonly MusicVerdictEntry[] }) {
  if (verdicts.length === 0) return null;
  return (
    <ul className="ny-music">
      {verdicts.map((e, i) => {
        const { head, body } = musicVerdictLine(e.verdict);
        const todos = "todo" in e.verdict && Array.isArray(e.verdict.todo) ? e.verdict.todo : [];
        const tab = e.verdict.tab && e.verdict.tab !== e.file ? ` · ${e.verdict.tab}` : "";
        return (
          <li key={`${e.hash}-${i}`} className="ny-music-line">
            <span className="ny-music-file">
              {e.file}
              {tab}
            </span>{" "}
            <b>{head}.</b> {body}
            {todos.slice(0, maxTodos).map((t, k) => (
              <span key={k} className="ny-todo">
                {t}
              </span>
            ))}
            {todos.length > maxTodos && (
              <span className="ny-todo">And {num(todos.length - maxTodos)} more to check.</span>
            )}
          </li>
        );
      })}
    </ul>
  );
}
