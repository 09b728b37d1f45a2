// The editor's hold on the open roll: every panel dispatches through this.

import { useCallback, useRef, useState } from "react";
import type { Roll } from "../model/roll";
import { historyStep, newHistory, type EditHistory, type HistoryAction } from "../edit/history";
import { viewStore, type ViewStore } from "./viewStore";

export interface RollHistory {
  roll: Roll;
  dispatch: (action: HistoryAction) => void;
  canUndo: boolean;
  canRedo: boolean;
  /**
   * The newest roll, set as each action comes: its readers draw in the same
   * pass as the editor, not in a second one after it.
   */
  latest: ViewStore<Roll>;
}

/** Told of each new roll as it is dispatched, before the page draws it. */
export interface RollListener {
  current: ((roll: Roll) => void) | null;
}

export function useRollHistory(initial: Roll, onRoll?: RollListener): RollHistory {
  const [state, setState] = useState(() => newHistory(initial));
  // The step is taken as the action comes, so the new roll is known at once.
  const latest = useRef<EditHistory>(state);
  const [newest] = useState(() => viewStore(state.present));
  const dispatch = useCallback(
    (action: HistoryAction) => {
      const before = latest.current;
      const next = historyStep(before, action);
      if (next === before) return;
      latest.current = next;
      setState(next);
      if (next.present === before.present) return;
      newest.set(next.present);
      onRoll?.current?.(next.present);
    },
    [onRoll, newest],
  );
  return {
    roll: state.present,
    dispatch,
    canUndo: state.past.length > 0,
    canRedo: state.future.length > 0,
    latest: newest,
  };
}
