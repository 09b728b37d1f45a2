// The editor's way of taking in files: its toolbar button and panel, the veil
// while files are dragged over the window, the reading and its review, and
// the review applied to the roll as one replacement.
import { useCallback, useEffect, useRef, useState } from "react";
import type { RollAction } from "../edit/actionTypes";
import type { Roll } from "../model/roll";
import { chooseIntakeFiles, intakeFileFromFile } from "../reading/fileSources";
import { intakeReader, type IntakeReader } from "../reading/intakeReader";
import type { IntakeFile } from "../reading/intakeTypes";
import { mergeReads, type MergedReads } from "../reading/mergeReads";
import type { KeptReview } from "../reading/reviewModel";
import { appliedNotice } from "./intakeTexts";
import { IntakeOverlay } from "./IntakeOverlay";
import { IntakePanel, IntakeVeil } from "./IntakePanel";
import { personVerified, type VerifyHandle } from "../ui/verify/verifyHandle";
import { CreditSourcesPanel } from "./SourcesView";
import { useFileDrop } from "./useFileDrop";
import { useIntakeReading } from "./useIntakeReading";
import { useKeptReview } from "./useKeptReview";

export const netteryTitle =
  "The Nettery. Call sheets, crew lists, Wrapbook exports, cue sheets and library tracks. Files can also be dropped anywhere on this window.";

export function EditorIntake({
  roll,
  dispatch,
  onNotice,
  tv = false,
  reader = intakeReader,
  chooseFiles = chooseIntakeFiles,
  verify = null,
  account,
}: {
  roll: Roll;
  dispatch: (a: RollAction) => void;
  onNotice: (text: string) => void;
  tv?: boolean;
  reader?: IntakeReader;
  chooseFiles?: () => Promise<IntakeFile[] | null>;
  verify?: VerifyHandle | null;
  /** The signed-in account, named on the notes and history lines this adds to the roll's sources. */
  account?: { id: string; name: string };
}) {
  const reading = useIntakeReading<MergedReads>(reader, mergeReads);
  const [panel, setPanel] = useState(false);
  const [kept, setKept] = useState<KeptReview | null>(null);
  const { state } = reading;
  const open = state.phase !== "idle";

  const take = useCallback(
    (files: IntakeFile[]) => {
      if (files.length === 0) return;
      setPanel(false);
      reading.start(files);
    },
    [reading],
  );
  const prepare = () => void reader.prepare?.();
  const choose = async () => {
    prepare();
    const files = await chooseFiles();
    if (files?.length) take(files);
  };
  const dragging = useFileDrop((files) => take(files.map(intakeFileFromFile)), true, prepare);

  // A credit row's context menu opens its sources.
  const [sourcesRow, setSourcesRow] = useState<string | null>(null);
  const rollRef = useRef(roll);
  rollRef.current = roll;
  useEffect(() => {
    const onMenu = (e: MouseEvent) => {
      if (e.defaultPrevented) return;
      const row = (e.target as HTMLElement | null)?.closest?.<HTMLElement>(".erow[data-row]");
      const id = row?.dataset.row;
      const block = id
        ? rollRef.current.blocks.find(
            (b) => (b.type === "pairs" || b.type === "names") && b.rows.some((r) => r.id === id),
          )
        : undefined;
      if (!id || !block) return;
      e.preventDefault();
      setSourcesRow(id);
    };
    document.addEventListener("contextmenu", onMenu);
    return () => document.removeEventListener("contextmenu", onMenu);
  }, []);

  // The kept answers and unticks follow the reading; people and songs seen for the first time are sorted in.
  const current = useKeptReview(state, kept, roll, tv);

  const close = () => {
    reading.reset();
    setKept(null);
  };

  return (
    <>
      <button
        type="button"
        className="tb-btn tb-nettery"
        aria-label="The Nettery"
        title={netteryTitle}
        onClick={() => setPanel(true)}
      >
        The Nettery
      </button>
      {panel && !open && <IntakePanel onChoose={() => void choose()} onClose={() => setPanel(false)} />}
      {dragging && !panel && <IntakeVeil />}
      {sourcesRow && (
        <CreditSourcesPanel
          roll={roll}
          rowId={sourcesRow}
          dispatch={dispatch}
          account={account}
          onClose={() => setSourcesRow(null)}
          verification={personVerified(verify?.found(sourcesRow) ?? null)}
        />
      )}
      {open && (
        <IntakeOverlay
          state={state}
          roll={roll}
          mode={roll.blocks.length === 0 ? "start" : "add"}
          tv={tv}
          by={account}
          kept={current ?? emptyKept}
          onKeep={setKept}
          onCancelRead={reading.cancel}
          onChooseMore={() => void choose()}
          onClose={close}
          onApply={(built) => {
            dispatch({ type: "replaceRoll", roll: built.roll });
            onNotice(appliedNotice(built.added, built.songs));
            close();
          }}
        />
      )}
    </>
  );
}

const emptyKept: KeptReview = {
  answers: {},
  left: [],
  taken: [],
  standard: true,
  offered: [],
  songsOff: [],
  songsOffered: [],
};
