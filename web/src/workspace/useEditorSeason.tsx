// The season of the open episode for the editor's top bar: read when the
// production's hosted id is known, again after the menu changed it online,
// and shown as the season menu. Reading it fails silently: no menu.
import { useCallback, useEffect, useState, type ReactNode } from "react";
import { cloudConfigured, seasonOfProject, useSession, type SeasonSummary } from "../cloud";
import type { Roll } from "../model/roll";
import { SeasonSwitcher } from "../ui/season/SeasonSwitcher";

export interface EditorSeasonInput {
  hostedId: string | null;
  roll: Roll;
  name: string;
  /** Leaves this episode (its edits flushed) for another one. */
  onSwitch: (localId: string) => void;
  /** The season now waits in Deleted. */
  onSeasonScheduled: () => void;
}

export function useEditorSeason({ hostedId, roll, name, onSwitch, onSeasonScheduled }: EditorSeasonInput): {
  season: SeasonSummary | null;
  switcher: ReactNode;
} {
  const { session } = useSession();
  const [season, setSeason] = useState<SeasonSummary | null>(null);
  const [reads, setReads] = useState(0);
  useEffect(() => {
    if (!cloudConfigured || !hostedId) {
      setSeason(null);
      return;
    }
    let live = true;
    seasonOfProject(hostedId).then(
      (s) => live && setSeason(s),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [hostedId, reads]);
  const reread = useCallback(() => setReads((n) => n + 1), []);

  const switcher = season && (
    <SeasonSwitcher
      season={season}
      cloudProjectId={hostedId}
      roll={roll}
      currentName={name}
      userId={session?.user.id ?? null}
      email={session?.user.email ?? null}
      onSwitch={onSwitch}
      onChanged={reread}
      onSeasonScheduled={onSeasonScheduled}
    />
  );
  return { season, switcher };
}
