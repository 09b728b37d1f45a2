// The version history of a production: its revisions newest first, a still of
// the one selected, and restoring, naming, renaming and deleting versions.
import { useCallback, useEffect, useState } from "react";
import { createPortal } from "react-dom";
import type { Roll } from "../../model/roll";
import {
  deleteRevision,
  listRevisions,
  readRevision,
  renameRevision,
  type RevisionSummary,
} from "../../store/revisions";
import { useFocusTrap } from "../../ui/useFocusTrap";
import { revisionLines } from "./historyModel";
import { StillFrame } from "../preview/StillFrame";

export interface RevisionAccess {
  listRevisions: typeof listRevisions;
  readRevision: typeof readRevision;
  deleteRevision: typeof deleteRevision;
  renameRevision: typeof renameRevision;
}

const storeAccess: RevisionAccess = { listRevisions, readRevision, deleteRevision, renameRevision };

export interface VersionHistoryProps {
  projectId: string;
  onClose: () => void;
  onRestore: (roll: Roll, from: RevisionSummary) => void;
  onSaveNamed: (label: string) => Promise<void> | void;
  access?: RevisionAccess;
}

export function VersionHistoryDialog({
  projectId,
  onClose,
  onRestore,
  onSaveNamed,
  access = storeAccess,
}: VersionHistoryProps) {
  const [list, setList] = useState<RevisionSummary[] | null>(null);
  const [selected, setSelected] = useState<string | null>(null);
  const [preview, setPreview] = useState<Roll | null>(null);
  const [unreadable, setUnreadable] = useState(false);
  const [name, setName] = useState("");
  const [renaming, setRenaming] = useState<string | null>(null);
  const trap = useFocusTrap(onClose, renaming === null);
  const now = Date.now();

  const reload = useCallback(async () => {
    const revs = await access.listRevisions(projectId).catch(() => [] as RevisionSummary[]);
    setList(revs);
    setSelected((sel) => (revs.length > 0 && !revs.some((r) => r.revId === sel) ? revs[0].revId : sel));
  }, [access, projectId]);

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(() => {
    if (!selected) return;
    let live = true;
    setRenaming(null);
    access.readRevision(projectId, selected).then(
      (rev) => {
        if (!live) return;
        setPreview(rev.roll);
        setUnreadable(false);
      },
      () => {
        if (!live) return;
        setPreview(null);
        setUnreadable(true);
      },
    );
    return () => {
      live = false;
    };
  }, [access, projectId, selected]);

  const saveNamed = async () => {
    const label = name.trim();
    if (!label) return;
    setName("");
    await onSaveNamed(label);
    await reload();
  };

  const selectedRev = list?.find((r) => r.revId === selected) ?? null;

  const saveRename = async () => {
    if (!selectedRev || renaming === null) return;
    const label = renaming.trim();
    await access.renameRevision(projectId, selectedRev.revId, label === "" ? null : label).catch(() => undefined);
    setRenaming(null);
    await reload();
  };

  const remove = async () => {
    if (!selectedRev) return;
    await access.deleteRevision(projectId, selectedRev.revId).catch(() => undefined);
    await reload();
  };

  return createPortal(
    <div className="lib-overlay">
      <div
        {...trap}
        className="sheet wide histmodal"
        aria-label="Version history"
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="hist-cols">
          <div className="hist-side">
            <h2 className="sheet-title">Version history</h2>
            <form
              className="hist-name"
              onSubmit={(e) => {
                e.preventDefault();
                void saveNamed();
              }}
            >
              <input
                className="ti"
                placeholder="Name this version…"
                value={name}
                onChange={(e) => setName(e.target.value)}
              />
              <button type="submit" className="btn-ghost" disabled={name.trim() === ""}>
                Save
              </button>
            </form>
            <div className="hist-list" role="listbox" aria-label="Versions">
              {list !== null && list.length === 0 && <p className="hist-empty">No versions yet.</p>}
              {list?.map((rev) => {
                const [first, second] = revisionLines(rev, now);
                const on = rev.revId === selected;
                return (
                  <button
                    key={rev.revId}
                    type="button"
                    role="option"
                    aria-selected={on}
                    className={`hist-row${on ? " on" : ""}`}
                    onClick={() => setSelected(rev.revId)}
                  >
                    <span className="hist-main">{first}</span>
                    <span className="hist-sub">{second}</span>
                  </button>
                );
              })}
            </div>
          </div>
          <div className="hist-main-col">
            <div className="hist-top">
              <button type="button" className="sheet-close" title="Close" aria-label="Close" onClick={onClose}>
                ✕
              </button>
            </div>
            <div className="hist-preview">
              {preview && !unreadable ? (
                <StillFrame roll={preview} className="hist-still" />
              ) : (
                <div className="hist-none">Select a version</div>
              )}
            </div>
            {renaming !== null ? (
              <form
                className="hist-actions"
                onSubmit={(e) => {
                  e.preventDefault();
                  void saveRename();
                }}
              >
                <input
                  className="ti"
                  autoFocus
                  spellCheck={false}
                  placeholder="Version name…"
                  value={renaming}
                  onChange={(e) => setRenaming(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Escape") {
                      e.preventDefault();
                      e.stopPropagation();
                      setRenaming(null);
                    }
                  }}
                />
                <button type="submit" className="btn-primary">
                  Save name
                </button>
                <button type="button" className="btn-ghost" onClick={() => setRenaming(null)}>
                  Cancel
                </button>
              </form>
            ) : (
              <div className="hist-actions">
                <button
                  type="button"
                  className="btn-primary"
                  disabled={!preview || unreadable || !selectedRev}
                  onClick={() => preview && selectedRev && onRestore(preview, selectedRev)}
                >
                  Restore this version
                </button>
                {selectedRev && (
                  <>
                    <button type="button" className="btn-ghost" onClick={() => setRenaming(selectedRev.label ?? "")}>
                      Rename
                    </button>
                    <button type="button" className="btn-ghost hist-delete" onClick={() => void remove()}>
                      Delete
                    </button>
                  </>
                )}
              </div>
            )}
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
