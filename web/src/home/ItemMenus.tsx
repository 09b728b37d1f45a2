// The "⋯" menus of the home list: a production's (rename, a new episode,
// duplicate, and delete, keep or leave as the production allows) with its
// delete confirmation in place, and a season's own.
import { useState } from "react";
import { wording } from "../shell/wording";
import { MoreMenu, type MenuItem } from "../ui/MoreMenu";
import { deletionDate, type HomeItem, type SeasonEntry } from "./homeList";
import type { HostedActions } from "./useHostedActions";

/** What the home screen's items can do. */
export interface ItemOps {
  hosted: HostedActions;
  rename(id: string, name: string): void;
  duplicate(id: string): void;
  trash(id: string): void;
  keep(id: string): void;
  act(item: HomeItem): void;
  linked: ReadonlySet<string>;
  rowsRead: boolean;
  failed: ReadonlyMap<string, string>;
  syncing: ReadonlySet<string>;
}

interface CardMenuProps {
  item: HomeItem;
  ops: ItemOps;
  onRename: () => void;
}

/** The "⋯" menu of a local item, with its delete confirmation in place. */
export function CardMenu({ item, ops, onRename }: CardMenuProps) {
  const [confirming, setConfirming] = useState(false);
  if (item.kind !== "local") {
    const failed = ops.failed.has(item.cloud!.id);
    return <span className="card-sync">{failed ? "Try again" : "Syncing"}</span>;
  }
  const id = item.meta!.id;
  const trashed = deletionDate(item) !== null;
  const episode = ops.hosted.newEpisode(item);
  // Linked, but the production is no longer online: only this computer's copy goes.
  const detached = ops.linked.has(id) && !item.cloud && ops.rowsRead;
  const entries: MenuItem[] = [
    { label: "Rename", onClick: onRename },
    ...(episode ? [episode] : []),
    { label: "Duplicate", onClick: () => ops.duplicate(id) },
    ops.hosted.removal(item) ??
      (trashed
        ? { label: "Keep it", onClick: () => ops.keep(id) }
        : { label: "Delete", onClick: () => setConfirming(true) }),
  ];
  if (confirming) {
    const question = detached ? `Remove from ${wording.thisComputer}?` : "Delete this production?";
    return (
      <span className="card-confirm" role="group" aria-label={question} onClick={(e) => e.stopPropagation()}>
        <span>{question}</span>
        <button
          type="button"
          className="btn-quiet card-danger"
          autoFocus
          onClick={() => {
            setConfirming(false);
            ops.trash(id);
          }}
        >
          {detached ? "Remove" : "Delete"}
        </button>
        <button type="button" className="btn-quiet" onClick={() => setConfirming(false)}>
          Cancel
        </button>
      </span>
    );
  }
  return (
    <span className="card-menu" onClick={(e) => e.stopPropagation()}>
      <MoreMenu items={entries} />
    </span>
  );
}

/** The season's own menu, for the owner of every episode. */
export function SeasonMenu({ entry, ops }: { entry: SeasonEntry; ops: ItemOps }) {
  const items = ops.hosted.seasonMenu(entry);
  if (items.length === 0) return null;
  return (
    <span className="card-menu" onClick={(e) => e.stopPropagation()}>
      <MoreMenu items={items} label="Season actions" />
    </span>
  );
}
