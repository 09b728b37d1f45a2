// @vitest-environment jsdom
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Roll } from "../../model/roll";
import { mount } from "../testRender";
import {
  fixButtonText,
  fixOfferLine,
  fixOfferTitle,
  fixSettleMs,
  useFixOtherEpisodes,
  type EpisodeRef,
  type FixEpisodesEngine,
  type FixOtherEpisodes,
} from "./useFixOtherEpisodes";

function roll(name: string, other = "Bo Hart"): Roll {
  return {
    blocks: [
      { id: "b1", type: "pairs", heading: "CAST", rows: [{ id: "r1", role: "Nurse", name }] },
      { id: "b2", type: "names", heading: "CREW", rows: [{ id: "r2", name: other }] },
    ],
  } as unknown as Roll;
}

const two: EpisodeRef[] = [
  { id: "e2", name: "Episode 2" },
  { id: "e3", name: "Episode 3" },
];

let seen: FixOtherEpisodes;
function Probe(props: { roll: Roll; season: string | null; engine: FixEpisodesEngine }) {
  seen = useFixOtherEpisodes(props.roll, props.season, "h1", props.engine);
  return null;
}

function engineFinding(episodes: EpisodeRef[]) {
  return {
    findEpisodes: vi.fn(async (_s: string, _h: string, _name: string) => episodes),
    fixEpisodes: vi.fn(async (_e: EpisodeRef[], _f: string, _r: string) => {}),
  };
}

async function pass(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("offering to fix a changed name in the other episodes", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("renaming A → B → A within the settle time offers nothing and searches nothing", async () => {
    const engine = engineFinding(two);
    const view = mount(<Probe roll={roll("Ann Lee")} season="s1" engine={engine} />);
    view.rerender(<Probe roll={roll("Ann Leigh")} season="s1" engine={engine} />);
    await pass(fixSettleMs - 400);
    view.rerender(<Probe roll={roll("Ann Lee")} season="s1" engine={engine} />);
    await pass(fixSettleMs * 2);
    expect(engine.findEpisodes).not.toHaveBeenCalled();
    expect(seen.offer).toBeNull();
    view.unmount();
  });

  it("a change that stands for the settle time searches with the first old name and offers the rest", async () => {
    const engine = engineFinding(two);
    const view = mount(<Probe roll={roll("Ann Lee")} season="s1" engine={engine} />);
    view.rerender(<Probe roll={roll("Ann Le")} season="s1" engine={engine} />);
    await pass(fixSettleMs - 200);
    // Still typing: the clock starts again and the first old name is kept.
    view.rerender(<Probe roll={roll(" Ann Leigh ")} season="s1" engine={engine} />);
    await pass(fixSettleMs - 1);
    expect(engine.findEpisodes).not.toHaveBeenCalled();
    await pass(1);
    expect(engine.findEpisodes).toHaveBeenCalledTimes(1);
    expect(engine.findEpisodes).toHaveBeenCalledWith("s1", "h1", "Ann Lee");
    expect(seen.offer).toMatchObject({ find: "Ann Lee", replace: "Ann Leigh", episodes: two });
    expect(fixOfferTitle(seen.offer!)).toBe("Fix it in 2 other episodes too?");
    expect(fixOfferLine(seen.offer!)).toBe("Episode 2, Episode 3 still say Ann Lee.");
    expect(fixButtonText(seen.offer!, false)).toBe("Fix in 2 episodes");

    await act(() => seen.accept());
    expect(engine.fixEpisodes).toHaveBeenCalledWith(two, "Ann Lee", "Ann Leigh");
    expect(seen.offer).toBeNull();
    view.unmount();
  });

  it.each([
    ["outside a season", null, "Ann Leigh"],
    ["a name emptied", "s1", "  "],
  ])("%s offers nothing", async (_what, season, next) => {
    const engine = engineFinding(two);
    const view = mount(<Probe roll={roll("Ann Lee")} season={season} engine={engine} />);
    view.rerender(<Probe roll={roll(next)} season={season} engine={engine} />);
    await pass(fixSettleMs * 2);
    expect(engine.findEpisodes).not.toHaveBeenCalled();
    expect(seen.offer).toBeNull();
    view.unmount();
  });

  it("no other episode carrying the name, or a failed search, offers nothing; a failed fix keeps the offer with its text", async () => {
    for (const engine of [
      engineFinding([]),
      { ...engineFinding(two), findEpisodes: vi.fn(async () => Promise.reject(new Error("offline"))) },
    ]) {
      const view = mount(<Probe roll={roll("Ann Lee")} season="s1" engine={engine} />);
      view.rerender(<Probe roll={roll("Ann Leigh")} season="s1" engine={engine} />);
      await pass(fixSettleMs);
      expect(engine.findEpisodes).toHaveBeenCalledTimes(1);
      expect(seen.offer).toBeNull();
      view.unmount();
    }
    const failing = {
      ...engineFinding(two.slice(0, 1)),
      fixEpisodes: vi.fn(async () => Promise.reject(new Error("Sign in to fix other episodes."))),
    };
    const view = mount(<Probe roll={roll("Ann Lee")} season="s1" engine={failing} />);
    view.rerender(<Probe roll={roll("Ann Leigh")} season="s1" engine={failing} />);
    await pass(fixSettleMs);
    expect(fixOfferLine(seen.offer!)).toBe("Episode 2 still says Ann Lee.");
    await act(() => seen.accept());
    expect(seen.error).toBe("Sign in to fix other episodes.");
    expect(seen.offer).not.toBeNull();
    expect(seen.fixing).toBe(false);
    view.unmount();
  });
});
