// @vitest-environment jsdom
// A new episode's Finish the roll starts from the ending another episode of
// the season settled: read on the local backend, with the logos this
// computer cannot show left out.
import { endingAnswers } from "../model/ending";
import { buildEnding } from "../model/endingBuild";
import { migrateRoll } from "../model/migrate";
import { newRollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";

let b: TestBackend;
let a: Computer;

beforeAll(async () => {
  b = await startBackend();
  const email = testAddress("ending");
  await hook(b, "users", { email, password: testPassword });
  a = await signedInComputer(b, email);
});

afterAll(async () => {
  stopComputers(a);
  await b?.stop().catch(() => {});
});

const episodeRoll = () => migrateRoll(buildNewRoll({ config: newRollConfig("season"), kind: "episodeSimple" }));
const logo = (src: string) => ({ src, imgWidth: 200, imgHeight: 100 });

function endedRoll(owner: string) {
  const roll = episodeRoll();
  const answers = { ...endingAnswers(roll, "2026", true), owner, sag: true, iatse: true };
  return buildEnding(roll, answers, { sag: logo("asset:here.png"), iatse: logo("asset:gone.png") });
}

async function episode(seasonId: string, number: number, doc: unknown, name = `Episode ${number}`) {
  const { data, error } = await a.cloud
    .backendClient()!
    .rpc("add_episode", { p_season: seasonId, p_doc: doc, p_number: number });
  if (error) throw new Error(error.message);
  await b.sql("update public.projects set name = $2 where id = $1", [data, name]);
  return data as string;
}

describe("findSeasonEnding", () => {
  it("takes the newest live episode with an ending, keeping only the logos stored here", async () => {
    a.host.assets.set("here.png", new Uint8Array([1]));
    const { seasonId } = await a.cloud.createSeason({
      seriesId: null,
      seriesName: "Ending Show",
      number: 1,
      first: 9,
      doc: episodeRoll(),
    });
    const older = await episode(seasonId, 1, endedRoll("Older Pictures"), "The Pilot");
    const newer = await episode(seasonId, 2, endedRoll("Newer Pictures"), "The Storm");
    await episode(seasonId, 3, episodeRoll());
    const current = await episode(seasonId, 4, episodeRoll());
    // the later change wins, whatever the order the episodes were added in
    await b.sql("update public.projects set name = name where id = $1", [newer]);

    const found = await a.cloud.findSeasonEnding(seasonId, current);
    expect(found).toMatchObject({ from: "The Storm", answers: { owner: "Newer Pictures", series: true, sag: true } });
    expect(Object.keys(found!.files)).toEqual(["sag"]);

    // an episode waiting to be deleted gives nothing; the one before it answers
    await b.sql("update public.projects set deletion_scheduled_for = now() + interval '14 days' where id = $1", [
      newer,
    ]);
    expect((await a.cloud.findSeasonEnding(seasonId, current))?.from).toBe("The Pilot");
    // the episode's own ending is never its season's
    expect(await a.cloud.findSeasonEnding(seasonId, older)).toBeNull();
  });

  it("finds nothing in a season where no other episode has an ending", async () => {
    const made = await a.cloud.createSeason({
      seriesId: null,
      seriesName: "Bare Show",
      number: 1,
      first: 1,
      doc: endedRoll("Own"),
    });
    expect(await a.cloud.findSeasonEnding(made.seasonId, made.episode)).toBeNull();
  });
});
