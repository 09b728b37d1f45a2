// After a person's name changes in an episode of a season, offers to change it
// in the other episodes that still carry the old one. The search waits for the
// typing to settle, so renaming someone and back again offers nothing.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  backendClient,
  episodesWithName,
  fixNameInEpisodes,
  pickNameChange,
  rememberNameChanges,
  rollRowNames,
} from "../../cloud";
import type { EpisodeRef } from "../../cloud";
import type { Roll } from "../../model/roll";

export const fixSettleMs = 1200;

export type { EpisodeRef };

export interface FixOffer {
  find: string;
  replace: string;
  episodes: EpisodeRef[];
}

export interface FixEpisodesEngine {
  /** The other episodes of the season that this user may edit and that still carry the name. */
  findEpisodes(seasonId: string, hostedId: string, name: string): Promise<EpisodeRef[]>;
  fixEpisodes(episodes: EpisodeRef[], find: string, replace: string): Promise<void>;
}

export const hostedEpisodes: FixEpisodesEngine = {
  findEpisodes: episodesWithName,
  fixEpisodes: fixNameInEpisodes,
};

// The rows' names of the last roll seen, and each changed row's first old name since the last search.
function nameTracker() {
  let previous: Map<string, string> | null = null;
  let current = new Map<string, string>();
  const remembered = new Map<string, string>();
  return {
    /** True while some row's change is remembered. */
    see(roll: Roll): boolean {
      current = rollRowNames(roll);
      if (previous) rememberNameChanges(previous, current, remembered);
      previous = current;
      return remembered.size > 0;
    },
    take() {
      const change = pickNameChange(remembered, current);
      remembered.clear();
      return change;
    },
    reset() {
      previous = null;
      remembered.clear();
    },
  };
}

export interface FixOtherEpisodes {
  offer: FixOffer | null;
  fixing: boolean;
  error: string | null;
  accept: () => Promise<void>;
  dismiss: () => void;
}

const message = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function useFixOtherEpisodes(
  roll: Roll,
  season: string | null,
  hostedId: string | null,
  engine: FixEpisodesEngine = hostedEpisodes,
): FixOtherEpisodes {
  const [offer, setOffer] = useState<FixOffer | null>(null);
  const [fixing, setFixing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const tracker = useRef(nameTracker());
  const where = useRef({ season, hostedId });
  where.current = { season, hostedId };

  // Another production or season starts from its own roll.
  useEffect(() => {
    tracker.current.reset();
    setOffer(null);
    setError(null);
  }, [season, hostedId]);

  useEffect(() => {
    if (!season || !hostedId) return;
    if (!tracker.current.see(roll)) return;
    const timer = setTimeout(() => {
      const change = tracker.current.take();
      if (!change) return;
      engine.findEpisodes(season, hostedId, change.find).then(
        (episodes) => {
          const now = where.current;
          if (episodes.length === 0 || now.season !== season || now.hostedId !== hostedId) return;
          setError(null);
          setOffer({ ...change, episodes });
        },
        // A failed search is simply no offer.
        () => undefined,
      );
    }, fixSettleMs);
    return () => clearTimeout(timer);
  }, [roll, season, hostedId, engine]);

  const accept = useCallback(async () => {
    if (!offer) return;
    setFixing(true);
    setError(null);
    try {
      await engine.fixEpisodes(offer.episodes, offer.find, offer.replace);
      setOffer(null);
    } catch (e) {
      setError(message(e));
    } finally {
      setFixing(false);
    }
  }, [offer, engine]);

  const dismiss = useCallback(() => {
    setOffer(null);
    setError(null);
  }, []);

  return { offer, fixing, error, accept, dismiss };
}

/** "Fix it in 2 other episodes too?" */
export function fixOfferTitle(offer: FixOffer): string {
  const n = offer.episodes.length;
  return `Fix it in ${n === 1 ? "1 other episode" : `${n} other episodes`} too?`;
}

/** "Episode 2, Episode 3 still say Ann Lee." */
export function fixOfferLine(offer: FixOffer): string {
  const names = offer.episodes.map((e) => e.name).join(", ");
  return `${names} still ${offer.episodes.length === 1 ? "says" : "say"} ${offer.find}.`;
}

export function fixButtonText(offer: FixOffer, fixing: boolean): string {
  if (fixing) return "Fixing";
  const n = offer.episodes.length;
  return n === 1 ? "Fix in 1 episode" : `Fix in ${n} episodes`;
}

/** The season of a hosted production, or null (none, not online, or not readable now). */
export function useHostedSeason(hostedId: string | null): string | null {
  const [season, setSeason] = useState<{ of: string; id: string | null } | null>(null);
  useEffect(() => {
    const c = backendClient();
    if (!c || !hostedId) return;
    let live = true;
    void Promise.resolve(c.from("projects").select("season_id").eq("id", hostedId).maybeSingle()).then(
      ({ data }) =>
        live && setSeason({ of: hostedId, id: (data as { season_id?: string | null } | null)?.season_id ?? null }),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [hostedId]);
  return season && season.of === hostedId ? season.id : null;
}
