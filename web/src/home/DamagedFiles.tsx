// The production files of this computer that could not be read, listed under
// the others with their name and date: shown in Files, moved to the Trash, or
// brought back from their newest revision. Nothing here writes to the file.
import { useCallback, useEffect, useState } from "react";
import { opener } from "../shell/services";
import { wording } from "../shell/wording";
import { restoreNewestRevision } from "../store/damaged";
import {
  listDamagedProductions,
  saveProduction,
  trashDamagedProduction,
  type DamagedProduction,
} from "../store/productions";
import { listRevisions, readRevision } from "../store/revisions";
import { longRelativeTime } from "./labels";
import "./damaged.css";

export interface DamagedFilesProps {
  // Changes whenever the production list was read again.
  listed: unknown;
  // The productions changed (one was restored): read the list again.
  onChanged: () => unknown;
}

const restoreDeps = { listRevisions, readRevision, trashDamagedProduction, saveProduction, now: () => Date.now() };

export function DamagedFiles({ listed, onChanged }: DamagedFilesProps) {
  const [files, setFiles] = useState<DamagedProduction[]>([]);
  const [failure, setFailure] = useState<string | null>(null);

  const reload = useCallback(() => {
    listDamagedProductions().then(setFiles, () => setFiles([]));
  }, []);
  useEffect(reload, [reload, listed]);
  useEffect(() => {
    window.addEventListener("focus", reload);
    return () => window.removeEventListener("focus", reload);
  }, [reload]);

  // `changes`: the work changes the folder, so both lists are read again.
  const act = (work: () => Promise<unknown>, changes = true) => {
    setFailure(null);
    work().then(
      () => {
        if (!changes) return;
        reload();
        onChanged();
      },
      (e: unknown) => setFailure(e instanceof Error ? e.message : String(e)),
    );
  };

  if (files.length === 0) return null;
  return (
    <section className="damaged" aria-label="Files that could not be read">
      <h2 className="damaged-head">
        {files.length === 1 ? "One file could not be read" : `${files.length} files could not be read`}
      </h2>
      {failure && (
        <div className="home-notice error" role="alert">
          {failure}
        </div>
      )}
      <ul className="damaged-list">
        {files.map((d) => (
          <li key={d.file} className="damaged-row">
            <div className="damaged-text">
              <span className="damaged-name">{d.name || d.file}</span>
              <span className="damaged-sub">
                {d.file} could not be read · changed {longRelativeTime(d.modifiedAt)}
              </span>
              <details className="damaged-why">
                <summary>Details</summary>
                {d.problem}
              </details>
            </div>
            <div className="damaged-actions">
              {d.revisions > 0 && (
                <button
                  type="button"
                  className="btn-ghost"
                  onClick={() => act(() => restoreNewestRevision(d, restoreDeps))}
                >
                  Restore a revision
                </button>
              )}
              <button
                type="button"
                className="btn-ghost"
                onClick={() => act(() => opener.revealItemInDir(d.path), false)}
              >
                {wording.showInFileManager}
              </button>
              <button type="button" className="btn-ghost" onClick={() => act(() => trashDamagedProduction(d.file))}>
                Move to Trash
              </button>
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}
