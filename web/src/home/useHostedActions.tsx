// What the home screen's menus do to hosted productions and seasons: a new
// episode after this one, deleting one's own production or season through
// its sheet, keeping one that waits in Deleted, and leaving someone else's.
import { useState, type ReactNode } from "react";
import {
  addEpisode,
  cancelProductionDeletion,
  cancelSeasonDeletion,
  errorText,
  nextEpisodeNumber,
  rememberSeasonEpisode,
  seasonSummary,
} from "../cloud";
import { saveCloudLink } from "../cloud/links";
import { readProduction } from "../store/productions";
import type { MenuItem } from "../ui/MoreMenu";
import { DeleteProductionSheet, DeleteSeasonSheet, LeaveProductionSheet } from "../ui/season/SeasonSheets";
import { seasonLabel } from "../ui/season/seasonTexts";
import type { HomeCloudState } from "./homeCloud";
import { removalKind, type HomeItem, type SeasonEntry } from "./homeList";

export interface HostedActionsInput {
  cloud: HomeCloudState;
  /** Moves a local production to this computer's trash. */
  trashLocal: (localId: string) => void;
  onDelete: (localId: string) => void;
  onRefresh: () => Promise<void>;
  onOpen: (localId: string) => void;
}

export interface HostedActions {
  /** "New episode", when this is an episode of a show the user owns. */
  newEpisode(item: HomeItem): MenuItem | null;
  /** The last entry of a local item's menu when the hosted side decides it; null leaves it to the local delete. */
  removal(item: HomeItem): MenuItem | null;
  seasonMenu(entry: SeasonEntry): MenuItem[];
  sheets: ReactNode;
  notice: string | null;
}

type Sheet =
  | { kind: "delete"; item: HomeItem }
  | { kind: "leave"; item: HomeItem }
  | { kind: "season"; entry: SeasonEntry }
  | null;

export const leaveHint = "Take yourself off this production. It stays online for everyone else.";
export const unreachableHint = "Orvane cannot reach this production right now, so it cannot be deleted everywhere yet.";

export function useHostedActions({
  cloud,
  trashLocal,
  onDelete,
  onRefresh,
  onOpen,
}: HostedActionsInput): HostedActions {
  const [sheet, setSheet] = useState<Sheet>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const userId = cloud.userId;
  const owns = (item: HomeItem) => !!item.cloud && userId !== null && item.cloud.owner_id === userId;

  const attempt = async (failure: string, work: () => Promise<void>) => {
    setNotice(null);
    try {
      await work();
    } catch (e) {
      setNotice(failure + errorText(e));
    }
  };

  const newEpisode = (item: HomeItem): MenuItem | null => {
    const season = item.cloud?.season;
    if (!season || !owns(item) || !item.meta) return null;
    return {
      label: "New episode",
      onClick: () =>
        void attempt("The episode was not added. ", async () => {
          const summary = await seasonSummary(season.id);
          if (!summary) throw new Error("The season could not be read.");
          const from = await readProduction(item.meta!.id);
          const made = await addEpisode(
            from,
            { seasonId: season.id, cloudProjectId: item.cloud!.id },
            {
              fresh: true,
              number: nextEpisodeNumber(summary),
            },
          );
          rememberSeasonEpisode(season.id, made.id);
          await onRefresh();
          onOpen(made.id);
        }),
    };
  };

  const removal = (item: HomeItem): MenuItem | null => {
    if (item.cloud?.deletion_scheduled_for && owns(item)) {
      return {
        label: "Keep it",
        onClick: () =>
          void attempt("The production is still scheduled for deletion. ", async () => {
            await cancelProductionDeletion(item.cloud!.id);
            await cloud.reload();
          }),
      };
    }
    const id = item.meta!.id;
    const kind = removalKind(item, { linked: cloud.linked.has(id), rowsRead: cloud.rows !== null, userId });
    if (kind === "member") return { label: "Leave", hint: leaveHint, onClick: () => setSheet({ kind: "leave", item }) };
    if (kind === "unreachable") return { label: "Delete", hint: unreachableHint, disabled: true, onClick: () => {} };
    if (kind === "owner") return { label: "Delete", onClick: () => setSheet({ kind: "delete", item }) };
    return null;
  };

  const seasonMenu = (entry: SeasonEntry): MenuItem[] => {
    if (userId === null || !entry.episodes.every((e) => e.cloud?.owner_id === userId)) return [];
    if (entry.season.deletionScheduledFor) {
      return [
        {
          label: "Keep it",
          onClick: () =>
            void attempt("The season is still scheduled for deletion. ", async () => {
              await cancelSeasonDeletion(entry.season.id);
              await cloud.reload();
            }),
        },
      ];
    }
    return [{ label: "Delete season", onClick: () => setSheet({ kind: "season", entry }) }];
  };

  const close = () => setSheet(null);
  const reload = () => void cloud.reload();
  let sheets: ReactNode = null;
  if (sheet?.kind === "delete") {
    const { item } = sheet;
    sheets = (
      <DeleteProductionSheet
        name={item.meta!.name || "Untitled"}
        cloudId={item.cloud!.id}
        seasonId={item.cloud!.season?.id ?? null}
        onScheduled={reload}
        onDeleted={() => {
          // Gone online at once: the copy here waits in this computer's trash, no longer linked.
          close();
          void saveCloudLink(item.meta!.id, { account: userId ?? undefined })
            .then(() => trashLocal(item.meta!.id))
            .finally(reload);
        }}
        onClose={close}
      />
    );
  } else if (sheet?.kind === "leave" && userId) {
    const { item } = sheet;
    sheets = (
      <LeaveProductionSheet
        name={item.meta!.name || "Untitled"}
        cloudId={item.cloud!.id}
        userId={userId}
        onLeft={() => {
          close();
          onDelete(item.meta!.id);
          reload();
        }}
        onClose={close}
      />
    );
  } else if (sheet?.kind === "season") {
    const { entry } = sheet;
    sheets = (
      <DeleteSeasonSheet
        label={seasonLabel(entry.season.seriesName || "A series", entry.season.number)}
        seasonId={entry.season.id}
        cloudIds={entry.episodes.flatMap((e) => (e.cloud ? [e.cloud.id] : []))}
        onScheduled={reload}
        onClose={close}
      />
    );
  }
  return { newEpisode, removal, seasonMenu, sheets, notice };
}
