// A television season made through the wizard in the program built against the
// local backend, as a new user does: "Collect it online" opens the site's page,
// "TV season" with two episodes' call sheets read into Episode 2 asks about the
// other episode's people, a first episode that fails online is made on the
// next try in the same season, Episode 1 is started beside it, and home lists
// the season: its band's chips open an episode, and as a row it opens the last one.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, Skip, root } from "../harness.mjs";
import { atRest, pressXPath } from "../input.mjs";
import {
  backendPort,
  binary,
  certDir,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  testHook,
  typeInto,
} from "../localCloud.mjs";
import { pdf } from "../sources.mjs";

const text = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
const textOf = (app, css) => app.execute(`return document.querySelector(${JSON.stringify(css)})?.textContent ?? null`);

async function el(app, xpath) {
  return Object.values(await app.cmd("POST", "/element", { using: "xpath", value: xpath }))[0];
}

// Answers the shell's open dialog with window.__nextPaths, and notes the addresses sent to the browser.
const stubShell = `
  if (!window.__shellStubbed) {
    window.__shellStubbed = true;
    window.__opened = [];
    const real = window.fetch.bind(window);
    const openDialog = '/ipc/' + encodeURIComponent('plugin:dialog|open');
    const openUrl = '/ipc/' + encodeURIComponent('plugin:opener|open_url');
    window.fetch = async (url, init) => {
      const answer = (v) => new Response(JSON.stringify(v), { headers: { 'Content-Type': 'application/json' } });
      if (String(url) === openDialog) return answer(window.__nextPaths ?? null);
      if (String(url) === openUrl) {
        window.__opened.push(JSON.parse(init.body).url);
        return answer(null);
      }
      return real(url, init);
    };
  }
  return true;`;

/** One day's call sheet of an episode shot over `of` days. */
const episodeSheet = (episode, day, of, date, crew) =>
  pdf([
    ["CALL SHEET", date],
    [`EPISODE ${episode}`, ""],
    [`${100 + episode} - ${day} of ${of}`, ""],
    ["Position", "Name"],
    ...crew,
  ]);

async function withSeasonApp(steps) {
  if (!existsSync(binary))
    throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
  await prepareCertificates();
  const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
  const b = await start({ backendPort, sitePort, publishableKey, certDir });
  let app;
  try {
    const home = mkdtempSync(join(tmpdir(), "orvane-e2e-season-"));
    app = await App.launch({ binary, home });
    app.ownsHome = true;
    await steps(app, b, home);
  } catch (e) {
    if (e instanceof Skip) throw e;
    await app?.screenshot("season-wizard-failed").catch(() => {});
    const shown = await app?.execute("return document.body.innerText").catch(() => "");
    throw new Error(`${e.message}\nthe window read: ${String(shown).slice(0, 800)}`, { cause: e });
  } finally {
    await app?.close();
    await b.stop();
  }
}

export const standalone = [
  {
    name: "season wizard: collect online, a TV season from two episodes' call sheets, a failed first episode resumed, home's season",
    run: () =>
      withSeasonApp(async (app, b, home) => {
        const email = `season.${Date.now()}@example.test`;
        const password = "a good long password";
        await testHook(b, "users", { email, password });
        await signIn(app, email, password);
        await app.execute(stubShell);

        // "Collect it online" sends the browser to the site's new-production page.
        await pressXPath(app, `//main//button[${text("New production")}]`);
        await atRest(app);
        await app.screenshot("season-wizard-doors");
        await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Collect it online']]");
        await app.waitFor(async () => (await app.execute("return window.__opened.length")) === 1);
        const [opened] = await app.execute("return window.__opened");
        assert.equal(new URL(opened).pathname + new URL(opened).search, "/projects?new=1");

        // Build it here, as a TV season, from files.
        await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Build it here']]");
        await pressXPath(app, "//button[.//span[text()='TV season']]");
        await pressXPath(app, `//button[${text("Next")}]`);
        await pressXPath(app, "//button[contains(@class,'intake-card')]");
        writeFileSync(
          join(home, "Ep2 Day1.pdf"),
          episodeSheet(2, 1, 2, "Monday, March 2nd, 2026", [
            ["Director of Photography", "Halvard Brix"],
            ["Gaffer", "Rui Santos"],
            ["Boom Operator", "Kasper Lind"],
          ]),
        );
        writeFileSync(
          join(home, "Ep1 Day1.pdf"),
          episodeSheet(1, 1, 1, "Monday, February 2nd, 2026", [
            ["Director of Photography", "Halvard Brix"],
            ["Key Grip", "Ama Boateng"],
          ]),
        );
        await app.execute("window.__nextPaths = arguments[0];", [
          [join(home, "Ep2 Day1.pdf"), join(home, "Ep1 Day1.pdf")],
        ]);
        await pressXPath(app, `//button[${text("Choose files")}]`);
        await app.waitFor(async () => /from 2 files\./.test((await textOf(app, ".ny-status")) ?? ""), {
          timeout: 60000,
        });

        // Read into Episode 2: its one day of two is covered, so Episode 1's people are asked about.
        await typeInto(app, "input[aria-label='Series']", "Harbour Lights");
        await typeInto(app, "input[aria-label='Start at episode']", "2");
        const question = "Your sheets cover 1 of Episode 2's 2 days. Add people from Episode 1?";
        await app.waitFor(async () => (await textOf(app, ".ny-others-q")) === question, { timeout: 10000 });
        // "Crew only" at first: the key grip seen only on Episode 1's sheet joins the three of Episode 2.
        await app.waitFor(async () => (await textOf(app, ".ny-count-of")) === "credits in Episode 2");
        await app.waitFor(async () =>
          /3 from Episode 2's sheets, and 1 crew from Episode 1\./.test(await textOf(app, ".ny-status")),
        );
        await atRest(app);
        await app.screenshot("season-wizard-other-episodes");
        await pressXPath(app, `//div[contains(@class,'ny-others')]//button[${text("No")}]`);
        await app.waitFor(async () => /All from Episode 2's sheets\./.test(await textOf(app, ".ny-status")));
        await pressXPath(app, `//div[contains(@class,'ny-others')]//button[${text("Crew only")}]`);

        // The first try makes the season but not its episode; the next one adds only the episode.
        await testHook(b, "fail-next", { fn: "add_episode" });
        await pressXPath(app, `//button[${text("Create Episodes 1 and 2")}]`);
        await app.waitFor(
          async () => ((await textOf(app, ".wiz-error")) ?? "").startsWith("The season was made, but not Episode 2. "),
          { timeout: 30000 },
        );
        assert.equal(await app.execute("return document.querySelector(\"input[aria-label='Series']\").disabled"), true);
        await atRest(app);
        await app.screenshot("season-wizard-episode-failed");
        await pressXPath(app, `//button[${text("Create Episodes 1 and 2")}]`);
        await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), {
          timeout: 60000,
        });
        assert.equal(await app.execute("return document.querySelector('.editor .proj-name').value"), "Episode 2");

        const seasons = await b.sql(
          "select s.id, s.number, r.name from public.seasons s join public.series r on r.id = s.series_id where r.name = 'Harbour Lights'",
        );
        assert.equal(seasons.length, 1, "one season, made once");
        const episodes = await b.sql(
          "select episode_number, doc::text as doc from public.projects where season_id = $1 order by episode_number",
          [seasons[0].id],
        );
        assert.deepEqual(
          episodes.map((e) => e.episode_number),
          [1, 2],
        );
        assert.ok(
          episodes[1].doc.includes("Ama Boateng") && episodes[1].doc.includes("Kasper Lind"),
          "Episode 2 with Episode 1's crew",
        );
        assert.ok(!episodes[0].doc.includes("Kasper Lind"), "Episode 1 from its own sheets");
        await atRest(app);
        await app.screenshot("season-wizard-episode-2");

        // Home lists the season with its two episodes.
        await pressXPath(app, "//button[contains(@class,'tb-home')]");
        await app.waitFor(
          async () => {
            const shown = (await app.execute("return document.body.innerText")) ?? "";
            const title = await textOf(app, ".home-title");
            return shown.includes("Season 1 · 2 episodes") && !shown.includes("Syncing") && title === "One in flight";
          },
          { timeout: 60000 },
        );
        await atRest(app);
        await app.screenshot("season-wizard-home");

        // The band's chip of Episode 1 opens it, and the season remembers it.
        await pressXPath(app, `//div[contains(@class,'band-chips')]//button[${text("E01")}]`);
        await app.waitFor(
          async () => (await app.execute("return document.querySelector('.editor .proj-name')?.value")) === "Episode 1",
          { timeout: 30000 },
        );
        await pressXPath(app, "//button[contains(@class,'tb-home')]");

        // A film made after it is featured; the season is a row, opening its last opened episode.
        await pressXPath(app, `//main//button[${text("New production")}]`);
        await pressXPath(app, "//button[contains(@class,'door')][.//span[text()='Build it here']]");
        await pressXPath(app, "//button[.//span[text()='Feature film']]");
        await pressXPath(app, `//button[${text("Next")}]`);
        await pressXPath(app, "//button[.//span[text()='Every department']]");
        await typeInto(app, "input[aria-label='What is it called?']", "Night Ferry");
        await pressXPath(app, `//button[${text("Create production")}]`);
        await app.waitFor(() => app.execute("return !!document.querySelector('.editor .proj-name')"), {
          timeout: 30000,
        });
        await pressXPath(app, "//button[contains(@class,'tb-home')]");
        const row = "//li[contains(@class,'home-row') and contains(@class,'season')]";
        await app.waitFor(() => el(app, row).catch(() => null), { timeout: 60000 });
        // Settled: the film featured and the season below it, nothing still coming in, and the
        // film not brought in a second time while its link was being written.
        const settled = async () =>
          (await textOf(app, ".home-title")) === "Two in flight" &&
          !(await app.execute("return document.body.innerText")).includes("Syncing");
        await app.waitFor(settled, { timeout: 60000 });
        assert.match(
          await app.execute("return document.querySelector('.home-row.season').innerText"),
          /Harbour Lights[\s\S]*Season 1 · 2 episodes/,
        );
        await atRest(app);
        await app.screenshot("season-wizard-home-row");
        await pressXPath(app, `${row}//button[contains(@class,'home-row-open')]`);
        await app.waitFor(
          async () => (await app.execute("return document.querySelector('.editor .proj-name')?.value")) === "Episode 1",
          { timeout: 30000 },
        );
      }),
  },
];
