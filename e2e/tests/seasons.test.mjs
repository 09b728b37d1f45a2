// A show's season in the program built against the local backend: a season of
// two episodes, switched between in the editor's season menu, a third episode
// added as a copy of the second (its credits, nothing of its intake), the show
// renamed, the season deleted (it waits in the trash, the site is told) and
// kept again from home's season menu.
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { App, Skip, root } from "../harness.mjs";
import { atRest, clickOn, keys } from "../input.mjs";
import {
  binary,
  certDir,
  backendPort,
  prepareCertificates,
  publishableKey,
  signIn,
  sitePort,
  testHook,
  typeInto,
} from "../localCloud.mjs";

const shot = async (app, state) => {
  await atRest(app);
  await app.screenshot(`seasons-${state}`);
};
const bodyText = (app) => app.execute("return document.body.innerText");
const nameField = (app) => app.execute("return document.querySelector('.editor .proj-name')?.value ?? null");
const seasonButton = (app) => app.execute("return document.querySelector('.season-btn-name')?.textContent ?? null");
const menuOpen = (app) => app.execute("return !!document.querySelector('.season-pop')");

async function waitEditorOf(app, name) {
  await app.waitFor(async () => (await nameField(app)) === name, { timeout: 60000 });
}

async function openMenu(app) {
  await app.waitFor(async () => (await seasonButton(app)) !== null, { timeout: 60000 });
  await clickOn(app, ".season-btn");
  await app.waitFor(() => menuOpen(app));
}

async function newProduction(app, name) {
  await clickOn(app, "main button", "New production");
  await clickOn(app, "button.door", "Build it here");
  await clickOn(app, "button", "Feature film");
  await clickOn(app, "button", "Next");
  await clickOn(app, "button", "Every department");
  await typeInto(app, "input[aria-label='What is it called?']", name);
  await clickOn(app, "button", "Create production");
  await waitEditorOf(app, name);
}

const episodes = (b, seasonId) =>
  b.sql(
    `select id, name, episode_number, doc->'blocks' as blocks, doc ? 'intake' as has_intake
     from public.projects where season_id = $1 order by episode_number`,
    [seasonId],
  );

export const standalone = [
  {
    name: "seasons: switch episodes, add one by copy, rename the show and delete the season",
    run: async () => {
      if (!existsSync(binary))
        throw new Skip(`no program built against the local backend (${binary}; a tests-on build makes it)`);
      await prepareCertificates();
      const { start } = await import(pathToFileURL(join(root, "backend/local/index.mjs")).href);
      const b = await start({ backendPort, sitePort, publishableKey, certDir });
      const home = mkdtempSync(join(tmpdir(), "orvane-e2e-seasons-"));
      let app;
      try {
        const email = `showrunner.${Date.now()}@example.test`;
        const password = "a good long password";
        const { id: userId } = await testHook(b, "users", { email, password });
        app = await App.launch({ binary, home });
        app.ownsHome = false;
        await signIn(app, email, password);

        // The pilot is made here and goes online; the backend then makes it Episode 1 of a season
        // and adds Episode 2 with the same credits.
        await newProduction(app, "Pilot");
        const [pilot] = await app.waitFor(
          async () => {
            const rows = await b.sql("select id from public.projects where name = 'Pilot'");
            return rows.length ? rows : null;
          },
          { timeout: 60000 },
        );
        const [{ id: seriesId }] = await b.sql(
          "insert into public.series (name, owner_id) values ('Harbour Lights', $1) returning id",
          [userId],
        );
        const [{ id: seasonId }] = await b.sql(
          "insert into public.seasons (series_id, number, owner_id) values ($1, 1, $2) returning id",
          [seriesId, userId],
        );
        await b.sql("update public.projects set season_id = $1, episode_number = 1 where id = $2", [
          seasonId,
          pilot.id,
        ]);
        await b.sql(
          `insert into public.projects (name, doc, owner_id, season_id, episode_number)
           select 'Episode 2', doc, owner_id, season_id, 2 from public.projects where id = $1`,
          [pilot.id],
        );

        // Home shows the season (Episode 2 came onto this computer by itself); its band opens the newest
        // episode, whose top bar carries the season menu.
        await clickOn(app, ".tb-home");
        await app.waitFor(async () => (await bodyText(app)).includes("Harbour Lights"), { timeout: 60000 });
        await app.waitFor(async () => (await bodyText(app)).includes("Episode 2"), { timeout: 60000 });
        await shot(app, "home");
        await clickOn(app, ".band-go", "Open");
        await app.waitFor(async () => ["Pilot", "Episode 2"].includes(await nameField(app)), { timeout: 60000 });
        const opened = await nameField(app);
        await app.waitFor(async () => (await seasonButton(app)) === "Harbour Lights", { timeout: 60000 });
        await shot(app, "editor");

        // The menu: the season, its episodes, the number the next one gets.
        await openMenu(app);
        const menu = await app.execute("return document.querySelector('.season-pop').innerText");
        for (const want of ["Season 1", "Rename the show", "Pilot", "Episode 2", "Delete season", "Copy this episode"])
          assert.ok(menu.includes(want), `the menu lacks ${want}: ${menu}`);
        assert.equal(await app.execute("return document.querySelector('.season-number input').value"), "3");
        await shot(app, "menu");

        // Switching opens the other episode, and back to Episode 2.
        const other = opened === "Pilot" ? "Episode 2" : "Pilot";
        await clickOn(app, ".season-episode", other);
        await waitEditorOf(app, other);
        await shot(app, "switched");
        if (other === "Pilot") {
          await openMenu(app);
          await clickOn(app, ".season-episode", "Episode 2");
          await waitEditorOf(app, "Episode 2");
        }

        // Episode 3, a copy of Episode 2: the same credits online, no intake.
        await openMenu(app);
        await clickOn(app, ".season-add-btn", "Copy this episode");
        await waitEditorOf(app, "Episode 3");
        const rows = await episodes(b, seasonId);
        assert.deepEqual(
          rows.map((r) => [r.name, r.episode_number]),
          [
            ["Pilot", 1],
            ["Episode 2", 2],
            ["Episode 3", 3],
          ],
        );
        assert.deepEqual(rows[2].blocks, rows[1].blocks, "Episode 3 does not carry Episode 2's credits");
        assert.equal(rows[2].has_intake, false);
        await openMenu(app);
        assert.ok((await app.execute("return document.querySelector('.season-pop').innerText")).includes("Episode 3"));
        assert.equal(await app.execute("return document.querySelector('.season-number input').value"), "4");
        await shot(app, "episode-3");

        // Renaming the show, with Enter.
        await clickOn(app, ".season-link", "Rename the show");
        await app.waitFor(() => app.execute("return !!document.querySelector('.season-head input')"));
        await typeInto(app, ".season-head input", "Harbour Nights");
        await shot(app, "renaming");
        await keys(app, ["\uE007"]);
        await app.waitFor(async () => (await seasonButton(app)) === "Harbour Nights", { timeout: 30000 });
        const [series] = await b.sql("select name from public.series where id = $1", [seriesId]);
        assert.equal(series.name, "Harbour Nights");
        await keys(app, ["\uE00C"]);
        await app.waitFor(async () => !(await menuOpen(app)));
        await shot(app, "renamed");

        // Deleting the season: the sheet says what waits, a typed "Delete " arms it, then home.
        await openMenu(app);
        await clickOn(app, ".season-link", "Delete season");
        await app.waitFor(async () => (await bodyText(app)).includes("The season and its 3 episodes wait 14 days"), {
          timeout: 30000,
        });
        assert.ok((await bodyText(app)).includes("Delete Harbour Nights, Season 1?"));
        await typeInto(app, ".season-sheet input", "Delete ");
        await shot(app, "delete-sheet");
        await clickOn(app, ".season-sheet button", "Delete season");
        await app.waitFor(() => app.execute("return !!document.querySelector('.home-rail')"), { timeout: 60000 });
        const [season] = await b.sql("select deletion_scheduled_for from public.seasons where id = $1", [seasonId]);
        assert.ok(season.deletion_scheduled_for, "the season is not scheduled for deletion");
        await app.waitFor(
          async () =>
            (await testHook(b, "mailbox?to=notify")).some(
              (m) => m.subject === "season_deletion_scheduled" && JSON.parse(m.text).seasonId === seasonId,
            ),
          { timeout: 30000 },
        );
        await app.waitFor(async () => (await bodyText(app)).includes("Trash, 3 deleted"), { timeout: 60000 });
        await shot(app, "home-after");
        await clickOn(app, ".home-rail-btn", "Trash");
        await app.waitFor(async () => (await bodyText(app)).includes("Harbour Nights"), { timeout: 30000 });
        await shot(app, "trash");

        // Home's season menu keeps it: the season is back among the productions.
        await clickOn(app, ".home-row.season button[aria-label='Season actions']");
        await clickOn(app, ".bmenu-item", "Keep it");
        await app.waitFor(
          async () =>
            (await b.sql("select deletion_scheduled_for from public.seasons where id = $1", [seasonId]))[0]
              .deletion_scheduled_for === null,
          { timeout: 30000 },
        );
        await clickOn(app, ".home-rail-btn", "Your productions");
        await app.waitFor(async () => (await bodyText(app)).includes("Harbour Nights"), { timeout: 60000 });
        assert.ok(!(await bodyText(app)).includes("Trash, 3 deleted"));
        await shot(app, "kept");
      } catch (e) {
        if (app) await app.screenshot("seasons-failed").catch(() => {});
        throw e;
      } finally {
        await app?.close().catch(() => {});
        await b.stop();
        rmSync(home, { recursive: true, force: true });
      }
    },
  },
];
