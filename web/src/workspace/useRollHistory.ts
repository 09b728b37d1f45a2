// The editor's hold on the open roll: every panel dispatches through this.

import { useCallback, useReducer } from "react";
import type { Roll } from "../model/roll";
import { historyStep, newHistory, type HistoryAction } from "../edit/history";

export interface RollHistory {
  roll: Roll;
  dispatch: (action: HistoryAction) => void;
  canUndo: boolean;
  canRedo: boolean;
}

export function useRollHistory(initial: Roll): RollHistory {
  const [state, send] = useReducer(historyStep, initial, newHistory);
  const dispatch = useCallback((action: HistoryAction) => send(action), []);
  return { roll: state.present, dispatch, canUndo: state.past.length > 0, canRedo: state.future.length > 0 };
}
