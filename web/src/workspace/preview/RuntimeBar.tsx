// The bar under the preview that sets how long the roll runs: the runtime
// with its lock, and the Speed, Gap and Hold levers.
import { useEffect, useRef, useState } from "react";
import type { RollAction } from "../../edit/actionTypes";
import type { RollConfig } from "../../model/roll";
import { HintDot } from "../../ui/HintDot";
import {
  formatRuntime,
  gapActions,
  gapLever,
  isLocked,
  lockAction,
  nextHold,
  runtimeHint,
  runtimeNote,
  runtimeTexts,
  speedActions,
  speedLever,
  type RuntimeMetrics,
} from "./runtime";

export interface RuntimeBarProps {
  config: RollConfig;
  hold: number;
  cardSelected: boolean;
  cardId: string | null;
  onCardHold: (seconds: number) => void;
  dispatch: (a: RollAction) => void;
  metrics: RuntimeMetrics;
  fit: { seconds: number | null; missSeconds: number };
}

function Lever(props: {
  label: string;
  hint: string;
  value: string;
  off: boolean;
  hot?: boolean;
  less: { label: string; disabled: boolean; onClick: () => void };
  more: { label: string; disabled: boolean; onClick: () => void };
}) {
  return (
    <div className={`lvr${props.off ? " off" : ""}${props.hot ? " hot" : ""}`} role="group" aria-label={props.label}>
      <span className="lvr-k">
        {props.label}
        <HintDot text={props.hint} />
      </span>
      <button
        type="button"
        className="lvr-b"
        aria-label={props.less.label}
        title={props.less.label}
        disabled={props.less.disabled}
        onClick={props.less.onClick}
      >
        −
      </button>
      <span className="lvr-v num">{props.value}</span>
      <button
        type="button"
        className="lvr-b"
        aria-label={props.more.label}
        title={props.more.label}
        disabled={props.more.disabled}
        onClick={props.more.onClick}
      >
        +
      </button>
    </div>
  );
}

export function RuntimeBar({
  config,
  hold,
  cardSelected,
  cardId,
  onCardHold,
  dispatch,
  metrics,
  fit,
}: RuntimeBarProps) {
  const locked = isLocked(metrics, fit.seconds);
  const speed = speedLever(config.height, metrics);
  const gap = gapLever(metrics);
  const [scopeOpen, setScopeOpen] = useState(false);
  const [allCards, setAllCards] = useState(false);
  const scopeRef = useRef<HTMLDivElement>(null);

  // Several actions land as one step.
  const send = (actions: RollAction[]) => {
    dispatch(actions.length === 1 ? actions[0] : { type: "batch", actions });
  };

  useEffect(() => {
    setScopeOpen(false);
    setAllCards(false);
  }, [cardId]);
  useEffect(() => {
    if (!scopeOpen) return;
    const onDown = (e: PointerEvent) => {
      if (!scopeRef.current?.contains(e.target as Node)) {
        setScopeOpen(false);
        setAllCards(false);
      }
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        setScopeOpen(false);
        setAllCards(false);
      }
    };
    document.addEventListener("pointerdown", onDown, true);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onDown, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [scopeOpen]);

  const changeHold = (dir: 1 | -1) => {
    const v = nextHold(hold, dir);
    setScopeOpen(true);
    if (allCards) dispatch({ type: "holdAllCards", seconds: v });
    else onCardHold(v);
  };

  const missed = !metrics.hasScroll && fit.missSeconds > 0;
  const note = runtimeNote(config.height, metrics, fit.missSeconds);

  return (
    <div className="rtctl">
      <div className="rtctl-row">
        <div className={`rtbox${locked && missed ? " hot" : ""}`}>
          <span className="rtbox-k">
            Runtime
            <HintDot text={runtimeHint(metrics, locked)} />
          </span>
          <div className="rtbox-chip">
            {locked && (
              <button
                type="button"
                className="rtbox-b"
                aria-label="Shorter"
                title="Shorter"
                disabled={(fit.seconds ?? 0) <= 1}
                onClick={() => dispatch({ type: "setFitTo", seconds: Math.max(1, (fit.seconds ?? 1) - 1) })}
              >
                −
              </button>
            )}
            <span className="rtbox-v num">{formatRuntime(locked ? (fit.seconds ?? 0) : metrics.durationSec)}</span>
            {locked && (
              <button
                type="button"
                className="rtbox-b"
                aria-label="Longer"
                title="Longer"
                onClick={() => dispatch({ type: "setFitTo", seconds: (fit.seconds ?? 0) + 1 })}
              >
                +
              </button>
            )}
          </div>
          <label className="rtbox-lock" title={metrics.hasScroll ? runtimeTexts.lockScroll : runtimeTexts.lock}>
            <input
              type="checkbox"
              checked={locked}
              disabled={metrics.hasScroll}
              onChange={() => dispatch(lockAction(locked, metrics.durationSec))}
            />
            Lock
          </label>
        </div>
        <Lever
          label="Speed"
          hint={speed.hint}
          value={speed.value}
          off={speed.off}
          hot={speed.hot}
          less={{ label: "Slower", disabled: !speed.canSlower, onClick: () => send(speedActions(config, metrics, -1)) }}
          more={{ label: "Faster", disabled: !speed.canFaster, onClick: () => send(speedActions(config, metrics, 1)) }}
        />
        <Lever
          label="Gap"
          hint={metrics.hasScroll ? runtimeTexts.gap : runtimeTexts.noScroll}
          value={gap.value}
          off={gap.off}
          less={{ label: "Tighter", disabled: !gap.canTighter, onClick: () => send(gapActions(config, metrics, -1)) }}
          more={{ label: "Looser", disabled: !gap.canLooser, onClick: () => send(gapActions(config, metrics, 1)) }}
        />
        <div className="lvr-wrap" ref={scopeRef}>
          {scopeOpen && cardSelected && (
            <div className="lvr-scope" role="group" aria-label="Hold applies to">
              <div className="intake-seg">
                <button type="button" className={allCards ? "" : "on"} onClick={() => setAllCards(false)}>
                  This card
                </button>
                <button
                  type="button"
                  className={allCards ? "on" : ""}
                  title={locked ? runtimeTexts.allCardsLocked : runtimeTexts.allCards}
                  onClick={() => {
                    setAllCards(true);
                    dispatch({ type: "holdAllCards", seconds: hold });
                  }}
                >
                  All cards
                </button>
              </div>
              {locked && <div className="lvr-scope-note small">{runtimeTexts.scopeLocked}</div>}
            </div>
          )}
          <Lever
            label="Hold"
            hint={cardSelected ? runtimeTexts.hold : runtimeTexts.holdNoCard}
            value={cardSelected ? `${hold} s` : "—"}
            off={!cardSelected}
            less={{ label: "Shorter", disabled: !cardSelected || hold <= 0, onClick: () => changeHold(-1) }}
            more={{ label: "Longer", disabled: !cardSelected, onClick: () => changeHold(1) }}
          />
        </div>
      </div>
      <div className="rtctl-note small">{note}</div>
    </div>
  );
}
