// The outline's last row: the entry to Finish the roll before the ending is
// built, its logo count after. It and the window event open the dialog; a
// build replaces the roll and selects the first ending section.
import { useCallback, useEffect, useRef, useState } from "react";
import { findSeasonEnding, type SeasonEnding } from "../../cloud";
import type { RollAction } from "../../edit/actionTypes";
import type { EndingAnswers, LogoFile } from "../../model/ending";
import { endingStatus, firstEndingScrollBlock, type EndingFiles } from "../../model/endingBuild";
import type { Roll } from "../../model/roll";
import { blockGroups, groupCardBlock } from "../../model/splits";
import { storeImage } from "../../render/pictures";
import { nativeBridge } from "../../shell/nativeBridge";
import { openFinishRollEvent } from "../events";
import { endingRowText } from "../finish/finishModel";
import { FinishRollDialog } from "../finish/FinishRollDialog";
import { useLibraryBase } from "../logos/libraryLogos";

/** Opens Finish the roll from anywhere in the editor (a finding's answer, the preview). */
export function openFinishRoll(): void {
  window.dispatchEvent(new CustomEvent(openFinishRollEvent));
}

export function EndingRow({ roll, onOpen }: { roll: Roll; onOpen: () => void }) {
  const status = endingStatus(roll);
  const { title, text } = endingRowText(status.built, status.missing);
  return (
    <button type="button" className={status.built ? "finish-row" : "finish-row todo"} onClick={onOpen}>
      <span className="finish-row-text">
        <span className="finish-row-title">{title}</span>
        <span className="finish-row-sub">{text}</span>
      </span>
      <span className="finish-row-go">›</span>
    </button>
  );
}

async function storeLogo(file: File): Promise<LogoFile | null> {
  const stored = await storeImage(file);
  return stored ? { src: stored.src, imgWidth: stored.imgWidth, imgHeight: stored.imgHeight } : null;
}

async function readLogo(file: File): Promise<string> {
  const pages = await nativeBridge.recognizeText(new Uint8Array(await file.arrayBuffer()), false);
  return pages.flatMap((p) => p.items.map((i) => i.str)).join(" ");
}

function playsAsCards(roll: Roll): boolean {
  const groups = blockGroups(roll.blocks);
  return groups.length > 0 && groups.every((g) => groupCardBlock(g) !== undefined);
}

export interface FinishTheRollProps {
  roll: Roll;
  dispatch: (a: RollAction) => void;
  onSelectBlock: (id: string, opts?: { seek?: boolean }) => void;
  /** Anything the editor derives anew from each roll: the preview knows the new sections once it changes. */
  derived: unknown;
  /** The season of the hosted episode this roll is, when it is one. */
  season?: EpisodeOf | null;
}

export interface EpisodeOf {
  seasonId: string;
  hostedId: string;
}

export function FinishTheRoll({ roll, dispatch, onSelectBlock, derived, season = null }: FinishTheRollProps) {
  const [open, setOpen] = useState(false);
  const [fromSeason, setFromSeason] = useState<SeasonEnding | null>(null);
  const [landOn, setLandOn] = useState<{ before: unknown } | null>(null);
  const base = useLibraryBase();
  const latest = useRef({ season, unbuilt: roll.ending === undefined });
  latest.current = { season, unbuilt: roll.ending === undefined };

  // A first ending in a season starts from the one another episode settled.
  const openDialog = useCallback(async () => {
    const { season: s, unbuilt } = latest.current;
    setFromSeason(s && unbuilt ? await findSeasonEnding(s.seasonId, s.hostedId).catch(() => null) : null);
    setOpen(true);
  }, []);

  useEffect(() => {
    const onOpen = () => void openDialog();
    window.addEventListener(openFinishRollEvent, onOpen);
    return () => window.removeEventListener(openFinishRollEvent, onOpen);
  }, [openDialog]);
  // The section to select is known once the built roll has come back and the
  // editor has laid it out, so that the preview can move to it.
  useEffect(() => {
    if (!landOn || derived === landOn.before) return;
    const id = firstEndingScrollBlock(roll);
    if (id) onSelectBlock(id);
    setLandOn(null);
  }, [roll, landOn, onSelectBlock, derived]);

  const build = (answers: EndingAnswers, files: EndingFiles) => {
    dispatch({ type: "buildEnding", answers, files });
    setOpen(false);
    setLandOn({ before: derived });
  };

  return (
    <>
      <EndingRow roll={roll} onOpen={() => void openDialog()} />
      {open && (
        <FinishRollDialog
          roll={roll}
          tv={playsAsCards(roll)}
          storeLogo={storeLogo}
          readLogo={readLogo}
          libraryBase={base}
          fromSeason={fromSeason}
          onBuild={build}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}
