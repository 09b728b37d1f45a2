// @vitest-environment jsdom
// A show's season on the local backend, with the owner's computer and an
// editor's: the summary, adding episodes by copy or fresh, who may add and
// rename, scheduling and keeping deletions, and leaving.
import { migrateRoll } from "../model/migrate";
import { buildNewRoll } from "../model/templates";
import { newRollConfig, type PairsBlock, type Roll } from "../model/roll";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";
import { hook, startBackend, testAccount, type TestBackend } from "./testBackend";
import {
  episodeDisplayName,
  episodeNumberProblem,
  nextEpisodeNumber,
  ownerAddsMessage,
  type SeasonSummary,
} from "./seasons";

let b: TestBackend;
let owner: Computer;
let editor: Computer;
let ownerId: string;
let editorId: string;

beforeAll(async () => {
  b = await startBackend();
  const showrunner = await testAccount(b, "showrunner");
  const colleague = await testAccount(b, "editor");
  ({ id: ownerId } = showrunner);
  ({ id: editorId } = colleague);
  owner = await signedInComputer(b, showrunner.email);
  editor = await signedInComputer(b, colleague.email);
});

afterAll(async () => {
  stopComputers(owner, editor);
  await b?.stop().catch(() => {});
});

function castRoll(name: string): Roll {
  const r = migrateRoll(buildNewRoll({ config: newRollConfig("tv"), kind: "episode" }));
  const cast = r.blocks.find((x): x is PairsBlock => x.type === "pairs")!;
  cast.rows[0].name = name;
  return r;
}

const names = (r: Roll) => JSON.stringify(r.blocks);

/** A season made through the procedures, with episodes of these numbers; the editor is on each. */
async function season(numbers: (number | null)[], show = "Harbour Lights") {
  const rpc = owner.cloud.backendClient()!;
  const seasonId = (await rpc.rpc("create_season", { p_series: null, p_series_name: show, p_number: 1 })).data;
  const episodes: string[] = [];
  for (const n of numbers) {
    const { data, error } = await rpc.rpc("add_episode", {
      p_season: seasonId,
      p_doc: castRoll(`Cast of ${n}`),
      p_number: n,
    });
    if (error) throw new Error(error.message);
    await hook(b, "members", { projectId: data, userId: editorId, role: "editor" });
    episodes.push(data as string);
  }
  return { seasonId: seasonId as string, episodes };
}

describe("a season's summary", () => {
  it("lists the episodes by number, unnumbered last, with the signed-off ones marked", async () => {
    const s = await season([5, 1, null, 2]);
    await b.sql("insert into public.versions (project_id, n, approved_at) values ($1, 1, now())", [s.episodes[3]]);
    const summary = (await editor.cloud.seasonOfProject(s.episodes[0]))!;
    expect(summary).toMatchObject({
      seasonId: s.seasonId,
      seriesName: "Harbour Lights",
      seriesOwnerId: ownerId,
      number: 1,
    });
    expect(summary.episodes.map((e) => [e.number, e.name, e.approved])).toEqual([
      [1, "Episode 1", false],
      [2, "Episode 2", true],
      [5, "Episode 5", false],
      [null, "", false],
    ]);
    expect(nextEpisodeNumber(summary)).toBe(6);
    expect(episodeNumberProblem(summary, "2")).toBe("Episode 2 is already in this season.");
    expect(await owner.cloud.seasonSummary("00000000-0000-4000-8000-000000000000")).toBeNull();
  });

  it("checks a typed number and names an episode without a name", () => {
    const summary = { episodes: [{ id: "e", name: "", number: 3, approved: false }] } as SeasonSummary;
    for (const [typed, problem] of [
      ["0", null],
      [" 9999 ", null],
      ["3", "Episode 3 is already in this season."],
      ["", "Type an episode number."],
      ["10000", "Type an episode number."],
      ["-1", "Type an episode number."],
      ["2.5", "Type an episode number."],
      ["two", "Type an episode number."],
    ] as const) {
      expect(episodeNumberProblem(summary, typed), typed).toBe(problem);
    }
    expect(nextEpisodeNumber({ episodes: [] as SeasonSummary["episodes"] } as SeasonSummary)).toBe(1);
    expect(episodeDisplayName({ name: "  The Pilot ", number: 1 })).toBe("The Pilot");
    expect(episodeDisplayName({ name: " ", number: 4 })).toBe("Episode 4");
    expect(episodeDisplayName({ name: "", number: null })).toBe("Untitled episode");
  });
});

describe("adding an episode", () => {
  it("copies the credits as shared online, or starts fresh in the current look", async () => {
    const s = await season([1]);
    const current = castRoll("Ada Moss");
    current.intake = { files: [] } as unknown as Roll["intake"];
    current.musicNotes = { "cues.pdf": "two songs unclear" } as unknown as Roll["musicNotes"];
    current.styles = { ...current.styles, name: { ...current.styles.name, fontSize: 77 } };
    const where = { seasonId: s.seasonId, cloudProjectId: s.episodes[0] };

    const copy = await owner.cloud.addEpisode({ roll: current }, where, { fresh: false, number: 2 });
    expect(copy.name).toBe("Episode 2");
    expect(names(copy.roll)).toContain("Ada Moss");
    expect(copy.roll.intake).toBeUndefined();
    expect(copy.roll.musicNotes).toBeUndefined();
    const link = (await owner.cloud.loadCloudLink(copy.id))!;
    const [row] = await b.sql("select doc, doc_rev, episode_number from public.projects where id = $1", [
      link.projectId,
    ]);
    expect(row).toMatchObject({ doc_rev: link.docRev, episode_number: 2 });
    expect(names(row.doc as Roll)).toContain("Ada Moss");
    expect((row.doc as Roll).intake).toBeUndefined();
    expect((await owner.store.readProduction(copy.id)).roll.blocks).toEqual(copy.roll.blocks);

    const fresh = await owner.cloud.addEpisode({ roll: current }, where, { fresh: true, number: null });
    expect(fresh.name).toBe("New episode");
    expect(names(fresh.roll)).not.toContain("Ada Moss");
    expect(fresh.roll.styles.name.fontSize).toBe(77);

    const summary = (await owner.cloud.seasonSummary(s.seasonId))!;
    expect(summary.episodes.map((e) => e.number)).toEqual([1, 2, null]);
  });

  it("is for the show's owner only, and only from an episode that is online", async () => {
    const s = await season([1]);
    const summary = (await editor.cloud.seasonSummary(s.seasonId))!;
    expect(summary.episodes).toHaveLength(1);
    expect(editor.cloud.addEpisodeBlocked(summary, editorId, s.episodes[0])).toBe(ownerAddsMessage);
    expect(editor.cloud.addEpisodeBlocked(summary, null, s.episodes[0])).toBe(ownerAddsMessage);
    expect(owner.cloud.addEpisodeBlocked(summary, ownerId, null)).toBe("This episode is not online yet.");
    expect(owner.cloud.addEpisodeBlocked(summary, ownerId, s.episodes[0])).toBeNull();
    // The backend refuses as well, whatever the screen offered.
    await expect(
      editor.cloud.addEpisode(
        { roll: castRoll("X") },
        { seasonId: s.seasonId, cloudProjectId: s.episodes[0] },
        {
          fresh: true,
          number: 2,
        },
      ),
    ).rejects.toThrow(ownerAddsMessage);
  });
});

it("renames the show for its owner only, and never to a blank name", async () => {
  const s = await season([1]);
  const { seriesId } = (await owner.cloud.seasonSummary(s.seasonId))!;
  await expect(owner.cloud.renameSeries(seriesId, "   ")).rejects.toThrow("A show needs a name.");
  await expect(editor.cloud.renameSeries(seriesId, "Mine now")).rejects.toThrow("Only the show's owner renames it.");
  await owner.cloud.renameSeries(seriesId, "  Harbour Nights ");
  expect((await editor.cloud.seasonSummary(s.seasonId))!.seriesName).toBe("Harbour Nights");
});

describe("deleting and leaving", () => {
  it("tells what deleting destroys, schedules it, and keeps it again", async () => {
    const s = await season([1, 2]);
    const [one, two] = s.episodes;
    expect(await owner.cloud.productionDeletionFacts(one)).toEqual({ others: 1, approved: false });
    await b.sql("insert into public.versions (project_id, n, approved_at) values ($1, 1, now())", [two]);
    expect(await owner.cloud.seasonDeletionFacts(s.episodes)).toEqual({ others: 1, approved: true });
    expect(await owner.cloud.seasonDeletionFacts([])).toEqual({ others: 0, approved: false });

    expect(await owner.cloud.requestProductionDeletion(one)).toBe(true);
    await owner.cloud.cancelProductionDeletion(one);
    await owner.cloud.requestSeasonDeletion(s.seasonId);
    const due = await b.sql("select deletion_scheduled_for from public.projects where season_id = $1", [s.seasonId]);
    expect(due.every((r) => r.deletion_scheduled_for !== null)).toBe(true);
    await owner.cloud.cancelSeasonDeletion(s.seasonId);
    const kept = await b.sql("select deletion_scheduled_for from public.projects where season_id = $1", [s.seasonId]);
    expect(kept.every((r) => r.deletion_scheduled_for === null)).toBe(true);
    await expect(editor.cloud.requestSeasonDeletion(s.seasonId)).rejects.toThrow("Only the owner deletes a season.");
  });

  it("deletes at once a production nobody else worked on", async () => {
    const p = { id: "alone", name: "Alone", updatedAt: Date.now(), roll: castRoll("Solo") };
    await owner.store.saveProduction(p);
    const hostedId = await owner.cloud.putOnline(p);
    expect(await owner.cloud.productionDeletionFacts(hostedId)).toEqual({ others: 0, approved: false });
    expect(await owner.cloud.requestProductionDeletion(hostedId)).toBe(false);
    expect(await owner.cloud.projectsGone([hostedId])).toEqual([hostedId]);
  });

  it("leaves: a second read finds nothing, and the owner keeps the production", async () => {
    const s = await season([1]);
    const [episode] = s.episodes;
    const c = editor.cloud.backendClient()!;
    expect((await c.from("projects").select("id").eq("id", episode)).data).toHaveLength(1);
    await editor.cloud.leaveProduction(episode, editorId);
    expect((await c.from("projects").select("id").eq("id", episode)).data).toEqual([]);
    expect(await editor.cloud.seasonOfProject(episode)).toBeNull();
    expect((await owner.cloud.seasonSummary(s.seasonId))!.episodes).toHaveLength(1);
  });
});
