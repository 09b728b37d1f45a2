// The sheet's changes gathered into the editor's undo history: every change of
// one turn of the event loop lands as one batch, one undo step, and the sheet
// shows what it made at once, before the editor has taken the batch in.
import { useCallback, useReducer, useRef } from "react";
import { sameJson } from "../model/sameJson";
import { applyActions } from "../edit/actions";
import type { RollAction } from "../edit/actionTypes";
import type { HistoryAction } from "../edit/history";
import type { Block, Roll } from "../model";

export interface GatheredChanges {
  /** Works the actions of a gesture out on the latest roll and queues them for the batch. */
  change: (make: (roll: Roll) => RollAction[]) => void;
  /** The roll the sheet shows: its own latest, until the editor hands back another. */
  shown: Roll;
}

/** The sheet's latest roll and the editor's roll it was made over. */
type Ahead = { roll: Roll; over: Roll };

export function useGatheredChanges(roll: Roll, dispatch: (a: HistoryAction) => void): GatheredChanges {
  const ahead = useRef<Ahead | null>(null);
  const pending = useRef<RollAction[] | null>(null);
  const current = useRef(roll);
  current.current = roll;
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  // Once the editor hands back another roll (its own copy of the batch, an undo, an edit from
  // elsewhere) the sheet's own is done with; kept, an undo back to the roll it was made over
  // would bring it back.
  if (ahead.current !== null && ahead.current.over !== roll) ahead.current = null;

  const change = useCallback(
    (make: (roll: Roll) => RollAction[]) => {
      const over = current.current;
      const base = ahead.current !== null && ahead.current.over === over ? ahead.current.roll : over;
      const actions = make(base);
      const made = applyActions(base, actions);
      if (made === base) return;
      ahead.current = { roll: made, over };
      redraw();
      const first = pending.current === null;
      pending.current = [...(pending.current ?? []), ...actions];
      if (!first) return;
      queueMicrotask(() => {
        const gathered = pending.current;
        pending.current = null;
        if (gathered) dispatch({ type: "batch", actions: gathered });
      });
    },
    [dispatch],
  );
  return { change, shown: ahead.current?.roll ?? roll };
}

/** Whether two block lists read the same: each block the same object, or a copy that says the same. */
export function sameBlocks(a: readonly Block[], b: readonly Block[]): boolean {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i] && !sameJson(a[i], b[i])) return false;
  return true;
}

/**
 * The blocks as last shown while new ones read the same. When the editor takes a
 * batch in, its roll holds its own copies of the blocks the sheet already
 * changed; drawn from the sheet's, the grid has nothing to make again.
 */
export function useSteadyBlocks(blocks: Block[]): Block[] {
  const kept = useRef(blocks);
  if (!sameBlocks(kept.current, blocks)) kept.current = blocks;
  return kept.current;
}
