// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { newRollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import type { IntakeReader } from "../reading/intakeReader";
import type { FileRead, IntakeFile } from "../reading/intakeTypes";
import { sha256Hex } from "../reading/fileKind";
import { readMusicTabs } from "../reading/music/log";
import { mount, settleUntil } from "../ui/testRender";
import { useWizardIntake, type WizardIntake } from "./useWizardIntake";

const enc = (s: string) => new TextEncoder().encode(s);

/**
 * Reads "role|name" lines ("cast|name" for a cast member), "#ep 3 4" for the
 * episodes a sheet names, "#day 3 2 5" for episode 3's day 2 of 5 and "#cues"
 * for a cue sheet of one licensed song; the read
 * id is the bytes' hash, as the real reader's is.
 */
const reader: IntakeReader = {
  async read(files) {
    return Promise.all(
      files.map(async (f): Promise<FileRead> => {
        const bytes = typeof f.bytes === "function" ? await f.bytes() : f.bytes;
        const text = new TextDecoder().decode(bytes);
        const lines = text.split("\n").filter(Boolean);
        const tag = (t: string) =>
          lines.filter((l) => l.startsWith(`#${t} `)).map((l) => l.split(" ").slice(1).map(Number));
        const credits = lines
          .filter((l) => !l.startsWith("#"))
          .map((line, row) => {
            const [role, name] = line.split("|");
            return role === "cast"
              ? { row, kind: "cast" as const, role: "", name, department: "CAST", departmentFrom: "file" as const }
              : { row, kind: "crew" as const, role, name, department: "ELECTRIC", departmentFrom: "title" as const };
          });
        const episodes = tag("ep").flat();
        const episodeDays = tag("day").map(([episode, day, of]) => ({ episode, day, of }));
        return {
          id: await sha256Hex(bytes),
          name: f.name,
          kind: "pdf",
          cached: false,
          read: { credits, skipped: [], columns: [], questions: [], structure: [] },
          ...(episodes.length ? { episodes } : {}),
          ...(episodeDays.length ? { episodeDays } : {}),
          ...(lines.includes("#cues") ? { music: readMusicTabs([{ name: "Cues", rows: cueRows }]) } : {}),
        };
      }),
    );
  },
};

const cueRows = [
  ["MUSIC CUE SHEET"],
  ["#", "Title", "Composer(s)", "Publisher", "Usage", "Duration", "Origin", "Artist", "Label"],
  [
    "1",
    "Harbour Lights",
    "Ann Lee (ASCAP)",
    "Tide Songs (ASCAP)",
    "BV",
    "2:30",
    "Licensed",
    "The Tides",
    "Blue Records",
  ],
];

// Files picked in the open dialog carry a name and no modification time.
const picked = (name: string, text: string): IntakeFile => ({ name, bytes: enc(text) });

async function settle(get: () => WizardIntake, want: (w: WizardIntake) => boolean) {
  await settleUntil(() => want(get()));
  return get();
}

describe("useWizardIntake", () => {
  it("reads two days' sheets of one name as two files, and the same bytes twice as one", async () => {
    const base = buildNewRoll({ config: newRollConfig("film"), kind: "files" });
    const hook: { current?: WizardIntake } = {};
    function Host() {
      hook.current = useWizardIntake({ reader, base });
      return null;
    }
    const m = mount(<Host />);
    const get = () => hook.current!;
    act(() => get().take([picked("Call Sheet.pdf", "Gaffer|Rui Santos\n")]));
    await settle(get, (w) => w.made !== null && w.readCount === 1);
    act(() => get().take([picked("Call Sheet.pdf", "Gaffer|Rui Santos\nKey Grip|Ama Boateng\n")]));
    let w = await settle(get, (x) => x.readCount === 2 && x.credits === 2);
    expect([w.readCount, w.credits, w.names]).toEqual([2, 2, ["Call Sheet.pdf", "Call Sheet.pdf"]]);

    act(() => get().take([picked("Copy of Call Sheet.pdf", "Gaffer|Rui Santos\n")]));
    await settle(get, (x) => x.state.phase === "ready" && !x.building);
    w = get();
    expect([w.readCount, w.credits]).toEqual([2, 2]);

    act(() => get().clear());
    expect([get().names, get().made]).toEqual([[], null]);
    m.unmount();
  });

  it("plans a series' episode from its own sheets, asking whether the other episodes' people join it", async () => {
    const base = buildNewRoll({ config: newRollConfig("season"), kind: "files", tv: true });
    const hook: { current?: WizardIntake } = {};
    let episode = 3;
    function Host() {
      hook.current = useWizardIntake({ reader, base, tv: true, episode });
      return null;
    }
    const m = mount(<Host />);
    const get = () => hook.current!;
    act(() =>
      get().take([
        picked("ep3-day2.pdf", "#ep 3\n#day 3 2 4\nGaffer|Rui Santos\ncast|Ines Albarran\n"),
        picked("ep4-day1.pdf", "#ep 4\n#day 4 1 1\nGaffer|Rui Santos\nKey Grip|Ama Boateng\ncast|Tobias Wrenn\n"),
      ]),
    );
    let w = await settle(get, (x) => x.made !== null && x.readCount === 2);
    expect([w.episodes, w.startEpisode, w.asksOthers, w.coverage(3), w.otherEpisodes(3)]).toEqual([
      [3, 4],
      3,
      true,
      { days: 1, of: 4 },
      [4],
    ]);
    // "Crew only" at start: the key grip seen only in episode 4 comes along, that episode's cast does not.
    expect([w.creditsAlone, w.creditsWithCrew, w.credits]).toEqual([2, 3, 3]);
    const names = (x: WizardIntake) => JSON.stringify(x.made!.roll.blocks);
    expect(names(w)).toContain("Ama Boateng");
    expect(names(w)).not.toContain("Tobias Wrenn");
    act(() => get().setOthersChoice("all"));
    w = await settle(get, (x) => x.credits === 4);
    expect(names(w)).toContain("Tobias Wrenn");
    act(() => get().setOthersChoice("none"));
    w = await settle(get, (x) => x.credits === 2);
    expect(names(w)).not.toContain("Ama Boateng");

    // Episode 4's one day is all covered: nothing to ask, its own sheets alone.
    episode = 4;
    act(() => get().setOthersChoice("crew"));
    w = await settle(get, (x) => x.startEpisode === 4);
    expect([w.asksOthers, w.othersChoice, w.credits]).toEqual([false, "none", 3]);
    m.unmount();
  });

  it("leaves a series' songs off until the songs question is answered", async () => {
    const hook: { current?: WizardIntake } = {};
    const tv = true;
    function Host() {
      const base = buildNewRoll({ config: newRollConfig(tv ? "season" : "film"), kind: "files", tv });
      hook.current = useWizardIntake({ reader, base, tv });
      return null;
    }
    const m = mount(<Host />);
    const get = () => hook.current!;
    act(() => get().take([picked("day.pdf", "Gaffer|Rui Santos\n"), picked("cues.xlsx", "#cues\n")]));
    let w = await settle(get, (x) => x.made !== null && x.readCount === 2);
    expect([w.songsAsk, w.songsOn, w.songs]).toEqual([true, null, 0]);
    act(() => get().setSongsOn(true));
    await settle(get, (x) => x.songs === 1);
    act(() => get().setSongsOn(false));
    w = await settle(get, (x) => x.songs === 0);
    expect(w.songsOn).toBe(false);
    m.unmount();
  });
});
