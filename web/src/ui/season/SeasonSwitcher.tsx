// The editor top bar's season menu: the show's name opens the season's
// episodes to switch between, adds the next one (a copy of this one or a
// fresh one in its look), and, for the show's owner, renames the show and
// deletes the season.
import { useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import {
  addEpisode,
  addEpisodeBlocked,
  episodeDisplayName,
  episodeNumberProblem,
  errorText,
  nextEpisodeNumber,
  openCloudProduction,
  rememberSeasonEpisode,
  renameSeries,
  type SeasonEpisode,
  type SeasonSummary,
} from "../../cloud";
import type { Roll } from "../../model/roll";
import { usePopoverDismiss } from "../usePopoverDismiss";
import { DeleteSeasonSheet } from "./SeasonSheets";
import { renameNote, seasonLabel } from "./seasonTexts";
import "./season.css";

export interface SeasonSwitcherProps {
  season: SeasonSummary;
  /** The current episode's hosted id. */
  cloudProjectId: string | null;
  roll: Roll;
  currentName: string;
  userId: string | null;
  email?: string | null;
  /** Opens another episode by its local id. */
  onSwitch: (localId: string) => void;
  /** The season changed online: read it again. */
  onChanged: () => void;
  /** The season now waits in Deleted. */
  onSeasonScheduled?: () => void;
}

const addButtons: [string, string, boolean][] = [
  ["Copy this episode", "Its credits and look", false],
  ["Start fresh", "This episode's look, no credits", true],
];

type Busy = { kind: "open"; id: string } | { kind: "add"; fresh: boolean } | { kind: "rename" } | null;

export function SeasonSwitcher(props: SeasonSwitcherProps) {
  const { season, userId } = props;
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const [deleting, setDeleting] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const pop = useRef<HTMLDivElement>(null);
  const close = () => setOpen(false);
  usePopoverDismiss(open, [button, pop], close, { escape: true });

  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const r = button.current.getBoundingClientRect();
    setPlace({ left: r.left, top: r.bottom + 6 });
  }, [open]);

  const label = seasonLabel(season.seriesName, season.number);
  const owner = userId !== null && season.seriesOwnerId === userId;
  return (
    <>
      <button
        ref={button}
        type="button"
        className={`season-btn${open ? " on" : ""}`}
        title={label}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span className="season-btn-name">{season.seriesName}</span>
        <span className="season-btn-chev" aria-hidden="true">
          ⌄
        </span>
      </button>
      {open &&
        createPortal(
          <div
            ref={pop}
            className="season-pop"
            role="menu"
            aria-label={label}
            style={place ?? { left: 0, top: 0, visibility: "hidden" }}
          >
            <SeasonMenu
              {...props}
              owner={owner}
              onDelete={() => {
                close();
                setDeleting(true);
              }}
              onClose={close}
            />
          </div>,
          document.body,
        )}
      {deleting && (
        <DeleteSeasonSheet
          label={label}
          seasonId={season.seasonId}
          cloudIds={season.episodes.map((e) => e.id)}
          onScheduled={() => {
            props.onChanged();
            props.onSeasonScheduled?.();
          }}
          onClose={() => setDeleting(false)}
        />
      )}
    </>
  );
}

interface MenuProps extends SeasonSwitcherProps {
  owner: boolean;
  onDelete: () => void;
  onClose: () => void;
}

function SeasonMenu({ season, cloudProjectId, roll, currentName, userId, owner, ...on }: MenuProps) {
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const [typed, setTyped] = useState<string | null>(null);
  const number = typed ?? String(nextEpisodeNumber(season));
  const blocked = addEpisodeBlocked(season, userId, cloudProjectId) ?? episodeNumberProblem(season, number);

  const run = async (what: NonNullable<Busy>, work: () => Promise<void>) => {
    setBusy(what);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(null);
    }
  };

  const choose = (episode: SeasonEpisode) =>
    run({ kind: "open", id: episode.id }, async () => {
      const localId = await openCloudProduction(episode.id);
      rememberSeasonEpisode(season.seasonId, localId);
      on.onClose();
      on.onSwitch(localId);
    });

  const add = (fresh: boolean) =>
    run({ kind: "add", fresh }, async () => {
      const made = await addEpisode(
        { name: currentName, roll },
        { seasonId: season.seasonId, cloudProjectId: cloudProjectId! },
        { fresh, number: Number(number.trim()) },
      );
      setTyped(null);
      rememberSeasonEpisode(season.seasonId, made.id);
      on.onChanged();
      on.onClose();
      on.onSwitch(made.id);
    });

  return (
    <>
      <SeasonHead season={season} owner={owner} onRenamed={on.onChanged} />
      <ul className="season-episodes">
        {season.episodes.length === 0 && <li className="season-none">No episodes yet.</li>}
        {season.episodes.map((e) => {
          const current = e.id === cloudProjectId;
          const opening = busy?.kind === "open" && busy.id === e.id;
          return (
            <li key={e.id}>
              <button
                type="button"
                role="menuitem"
                className={`season-episode${current ? " current" : ""}`}
                aria-current={current ? "page" : undefined}
                disabled={busy !== null}
                onClick={() => (current ? on.onClose() : void choose(e))}
              >
                <span className={`season-dot${e.approved ? " approved" : ""}`} aria-hidden="true" />
                <span>{opening ? "Opening" : current && currentName.trim() ? currentName : episodeDisplayName(e)}</span>
              </button>
            </li>
          );
        })}
      </ul>
      {owner && (
        <button type="button" className="season-link" disabled={busy !== null} onClick={on.onDelete}>
          Delete season
        </button>
      )}
      <div className="season-add">
        <label className="season-number">
          <span>Episode</span>
          <input
            className="ti"
            type="number"
            min={0}
            max={9999}
            step={1}
            value={number}
            disabled={busy !== null}
            onChange={(e) => setTyped(e.target.value)}
          />
        </label>
        {addButtons.map(([label, hint, fresh]) => (
          <AddButton key={label} label={label} hint={hint} blocked={blocked} busy={busy} fresh={fresh} onAdd={add} />
        ))}
      </div>
      {error && (
        <div className="season-error" role="alert">
          {error}
        </div>
      )}
    </>
  );
}

function AddButton(p: {
  label: string;
  hint: string;
  blocked: string | null;
  busy: Busy;
  fresh: boolean;
  onAdd: (fresh: boolean) => void;
}) {
  const adding = p.busy?.kind === "add" && p.busy.fresh === p.fresh;
  return (
    <button
      type="button"
      className="btn-ghost season-add-btn"
      title={p.blocked ?? p.hint}
      disabled={p.blocked !== null || p.busy !== null}
      onClick={() => p.onAdd(p.fresh)}
    >
      {adding ? "Adding" : p.label}
    </button>
  );
}

/** "Season 2", and for the show's owner the rename of the show in place. */
function SeasonHead({ season, owner, onRenamed }: { season: SeasonSummary; owner: boolean; onRenamed: () => void }) {
  const [name, setName] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    if (name === null || saving) return;
    setSaving(true);
    setError(null);
    try {
      await renameSeries(season.seriesId, name);
      setName(null);
      onRenamed();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSaving(false);
    }
  };
  if (name === null) {
    return (
      <div className="season-head">
        Season {season.number}
        {owner && (
          <>
            {" · "}
            <button type="button" className="season-link" onClick={() => setName(season.seriesName)}>
              Rename the show
            </button>
          </>
        )}
      </div>
    );
  }
  return (
    <div className="season-head renaming">
      <label className="field">
        <span className="field-label">Show name</span>
        <input
          className="ti"
          autoFocus
          value={name}
          disabled={saving}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") void save();
            else if (e.key === "Escape") {
              // Escape cancels the rename, not the whole menu.
              e.stopPropagation();
              setName(null);
            }
          }}
        />
      </label>
      <button type="button" className="btn-primary" disabled={saving} onClick={() => void save()}>
        {saving ? "Saving" : "Save"}
      </button>
      <p className="season-note">{renameNote}</p>
      {error && (
        <div className="season-error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
