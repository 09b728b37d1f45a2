// @vitest-environment jsdom
// Creating a season with its first episode on the local backend: the series
// list the wizard reads, progress, and a failed first episode resumed without
// a second season.
import { cloudAgainst, hook, startBackend, testAddress, testPassword, type TestBackend } from "./testBackend";
import { signedInComputer, stopComputers, type Computer } from "./testComputer";

let b: TestBackend;
let a: Computer;
let userId: string;

beforeAll(async () => {
  b = await startBackend();
  const email = testAddress("season");
  userId = (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id;
  a = await signedInComputer(b, email);
});

afterAll(async () => {
  stopComputers(a);
  await b?.stop().catch(() => {});
});

const seasonsOf = async (seriesName: string) =>
  (await b.sql(
    `select s.id, s.number from public.seasons s join public.series r on r.id = s.series_id
     where r.name = $1 and r.owner_id = $2 order by s.number`,
    [seriesName, userId],
  )) as { id: string; number: number }[];

describe("createSeason", () => {
  it("makes a new show's season and its first episode, reporting each step", async () => {
    const progress: string[] = [];
    const made = await a.cloud.createSeason({
      seriesId: null,
      seriesName: "  Harbour Lights ",
      number: 2,
      first: 3,
      doc: { blocks: [{ id: "x" }] },
      onProgress: (t) => progress.push(t),
    });
    expect(progress).toEqual(["Creating the season", "Adding Episode 3"]);
    expect(await seasonsOf("Harbour Lights")).toEqual([{ id: made.seasonId, number: 2 }]);
    const [episode] = await b.sql("select season_id, episode_number, name, doc from public.projects where id = $1", [
      made.episode,
    ]);
    expect(episode).toMatchObject({ season_id: made.seasonId, episode_number: 3, name: "Episode 3" });
    expect(episode.doc).toEqual({ blocks: [{ id: "x" }] });

    // a further season of the same show goes by its id, and the list counts the highest season
    await a.cloud.createSeason({
      seriesId: (await a.cloud.listMySeries(userId))[0].id,
      seriesName: "ignored",
      number: 5,
      first: 1,
      doc: {},
    });
    const list = await a.cloud.listMySeries(userId);
    expect(list.find((s) => s.name === "Harbour Lights")).toMatchObject({ highest: 5 });
    expect((await seasonsOf("Harbour Lights")).map((s) => s.number)).toEqual([2, 5]);
  });

  it("carries the made season when the episode fails, and a resume adds only the episode", async () => {
    await hook(b, "fail-next", { fn: "add_episode" });
    const progress: string[] = [];
    const request = { seriesId: null, seriesName: "Tidewater", number: 1, first: 1, doc: {} };
    const failed = await a.cloud.createSeason(request).catch((e: unknown) => e);
    expect(a.cloud.isSeasonSetupError(failed)).toBe(true);
    const seasonId = (failed as InstanceType<typeof a.cloud.SeasonSetupError>).seasonId;
    expect(seasonId).toBe((await seasonsOf("Tidewater"))[0].id);

    const made = await a.cloud.createSeason({ ...request, resume: seasonId, onProgress: (t) => progress.push(t) });
    expect(progress).toEqual(["Adding Episode 1"]);
    expect(made.seasonId).toBe(seasonId);
    expect(await seasonsOf("Tidewater")).toHaveLength(1);
    expect(await b.sql("select id from public.projects where season_id = $1", [seasonId])).toHaveLength(1);
  });

  it("fails without a season when the season itself is refused", async () => {
    const failed = await a.cloud
      .createSeason({ seriesId: null, seriesName: "   ", number: 1, first: 1, doc: {} })
      .catch((e: unknown) => e as InstanceType<typeof a.cloud.SeasonSetupError>);
    expect(failed).toMatchObject({ message: "A show needs a name.", seasonId: null });
  });

  it("lists only the user's own shows, by name, 0 for a show without seasons", async () => {
    const email = testAddress("other");
    const otherId = (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id;
    await b.sql("insert into public.series (name, owner_id) values ('Aardvark Street', $1), ('Not mine', $2)", [
      userId,
      otherId,
    ]);
    const names = (await a.cloud.listMySeries(userId)).map((s) => [s.name, s.highest]);
    expect(names).toEqual([
      ["Aardvark Street", 0],
      ["Harbour Lights", 5],
      ["Tidewater", 1],
    ]);
  });

  it("answers no shows and refuses to create without a cloud", async () => {
    vi.resetModules();
    await cloudAgainst(null);
    const setup = await import("./seasonSetup");
    expect(await setup.listMySeries(userId)).toEqual([]);
    await expect(setup.createSeason({ seriesId: null, seriesName: "X", number: 1, first: 1, doc: {} })).rejects.toThrow(
      "This build has no cloud configured.",
    );
  });
});
