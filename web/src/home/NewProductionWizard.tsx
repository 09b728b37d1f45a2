// The new-production wizard: where the credits come from, what is being made,
// the format, and the template to build from; it ends by handing the request
// to the home screen's create operation. A season is made online first, with
// its first episode and any further episodes the user's files name.
import { useEffect, useMemo, useState } from "react";
import { framePresets, frameRates, type OpeningCredits, type RollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import { creditTotal } from "../model/labels";
import { chooseIntakeFiles, intakeFileFromFile } from "../reading/fileSources";
import { intakeReader, type IntakeReader } from "../reading/intakeReader";
import type { IntakeFile } from "../reading/intakeTypes";
import { GlowFrame } from "../intake/glow";
import { IntakeCard } from "../intake/IntakeCard";
import { innerDialogOpen } from "../intake/innerDialogs";
import { IntakeVeil } from "../intake/IntakePanel";
import { useFileDrop } from "../intake/useFileDrop";
import { useWizardIntake } from "../intake/useWizardIntake";
import { WizardFilesStep } from "../intake/WizardFilesStep";
import {
  cloudConfigured,
  createSeason,
  isSeasonSetupError,
  listMySeries,
  shareableRoll,
  startFurtherEpisode,
  useSession,
  type SeriesEntry,
} from "../cloud";
import { errorText } from "../cloud/errors";
import { dialogs } from "../shell/services";
import { SeasonFields, signedOutSeason } from "./SeasonFields";
import { CollectMock, FilmPicture, SampleCrawl, SeasonPicture } from "./wizardPictures";
import { HintDot } from "../ui/HintDot";
import { LabeledField, SelectField } from "../ui/fields";
import { NumberField } from "../ui/NumberField";
import { useFocusTrap } from "../ui/useFocusTrap";
import {
  aspectBox,
  aspectLabel,
  configAfterChoice,
  createButtonLabel,
  defaultConfigFor,
  defaultName,
  failedEpisodesText,
  failedEpisodesTitle,
  filesChoseSeasonNote,
  filmRequest,
  frameRateLabel,
  matchingSeries,
  maxEpisode,
  maxSeason,
  proposedSeason,
  seasonFailureText,
  seasonRequest,
  wholeIn,
  kindAfterFilmType,
  mapKind,
  readyToCreate,
  stepHeader,
  stepTitle,
  templateCards,
  type FilmType,
  type Making,
  type NewProductionRequest,
  type WizardKind,
} from "./wizardModel";

export const noCloudSeason = "A TV season lives online, and this build has no cloud.";
export const noCloudCollect = "Collecting the names online needs the cloud, and this build has no cloud.";
export const signedOutCollect = "Sign in to collect the names online.";
export const handOverMs = 240;

export interface NewProductionWizardProps {
  onCancel: () => void;
  onCreate: (request: NewProductionRequest) => void;
  /** Opens the site's page for collecting the credits online. */
  onCollect: () => void;
  /** Reads the user's files; the application's reader unless a test gives one. */
  reader?: IntakeReader;
  /** The intake open dialog; the application's unless a test gives one. */
  chooseFiles?: () => Promise<IntakeFile[] | null>;
}

export const wizardFilesLine = "Nothing left this computer.";

const prefersReducedMotion = () =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;

function Segmented<T extends string>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly [T, string][];
  onChange: (v: T) => void;
}) {
  return (
    <div className="segbar" role="group" aria-label={label}>
      {options.map(([v, text]) => (
        <button
          key={v}
          type="button"
          className={`seg-b${v === value ? " on" : ""}`}
          aria-pressed={v === value}
          onClick={() => onChange(v)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

const customPreset = "custom";

export function NewProductionWizard({
  onCancel,
  onCreate,
  onCollect,
  reader = intakeReader,
  chooseFiles = chooseIntakeFiles,
}: NewProductionWizardProps) {
  const [step, setStep] = useState(0);
  const [kind, setKind] = useState<WizardKind | null>(null);
  const [leaving, setLeaving] = useState(false);
  const [name, setName] = useState("");
  const [config, setConfig] = useState<RollConfig>(() => defaultConfigFor("film", "live"));
  const [making, setMaking] = useState<Making>("film");
  const [openingCredits, setOpeningCredits] = useState<OpeningCredits>("end");
  const [filmType, setFilmType] = useState<FilmType>("live");
  const [filesMode, setFilesMode] = useState(false);
  const [madeChoice, setMadeChoice] = useState(false);
  const [seriesName, setSeriesName] = useState("");
  const [seasonText, setSeasonText] = useState<string | null>(null);
  const [firstText, setFirstText] = useState<string | null>(null);
  const [series, setSeries] = useState<SeriesEntry[]>([]);
  const [progress, setProgress] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [resume, setResume] = useState<string | null>(null);
  const creating = progress !== null;
  const trap = useFocusTrap(() => !innerDialogOpen() && !creating && onCancel(), !leaving);
  const { session } = useSession();
  const userId = session?.user.id ?? null;
  const signedIn = cloudConfigured && userId !== null;
  const season = making === "season";

  const picture = filmType === "live" || season ? undefined : filmType;
  const base = useMemo(
    () =>
      buildNewRoll({
        config,
        kind: "files",
        openingCredits,
        ...(picture ? { picture } : {}),
        ...(season ? { tv: true } : {}),
      }),
    [config, openingCredits, picture, season],
  );
  const typedFirst = firstText === null ? null : wholeIn(firstText, maxEpisode);
  const intake = useWizardIntake({ reader, base, tv: season, ...(typedFirst !== null ? { episode: typedFirst } : {}) });
  const defaultFirst = kind === "files" && intake.episodes.length > 0 ? intake.episodes[0] : 1;
  const firstShown = firstText ?? String(defaultFirst);
  const seasonShown = seasonText ?? String(proposedSeason(series, seriesName));

  // The user's shows, for the season number to propose; none when the list cannot be read.
  useEffect(() => {
    if (!season || !userId) return;
    let live = true;
    listMySeries(userId).then(
      (list) => live && setSeries(list),
      () => live && setSeries([]),
    );
    return () => {
      live = false;
    };
  }, [season, userId]);

  const enterFiles = () => {
    setKind("files");
    setFilesMode(true);
    setStep(3);
  };
  const takeFiles = (files: IntakeFile[]) => {
    enterFiles();
    intake.take(files);
  };
  const chooseMore = async () => {
    void reader.prepare?.();
    const files = await chooseFiles();
    if (files?.length) takeFiles(files);
  };
  const dragging = useFileDrop(
    (files) => takeFiles(files.map(intakeFileFromFile)),
    !leaving,
    () => void reader.prepare?.(),
  );

  const switchMaking = (next: Making) => {
    if (next !== making) setOpeningCredits(next === "film" ? "end" : "start");
    setMaking(next);
    setKind((k) => mapKind(k, next));
    setConfig((c) => configAfterChoice(c, next, filmType));
  };
  const choose = (next: Making) => {
    setMadeChoice(true);
    switchMaking(next);
    setStep(2);
  };

  // Files that name episodes make it a season, unless the user already chose.
  const filesChoseSeason = step === 3 && !madeChoice && signedIn && intake.episodes.length > 0;
  useEffect(() => {
    if (filesChoseSeason && making !== "season") switchMaking("season");
  }, [filesChoseSeason, making]);

  const chooseFilmType = (t: FilmType) => {
    setFilmType(t);
    setKind((k) => kindAfterFilmType(k, t));
    setConfig((c) => configAfterChoice(c, making, t));
  };

  const filesRoll = intake.made
    ? {
        credits: intake.credits,
        songs: intake.songs,
        songQuestionsOpen: intake.songsAsk && intake.songsOn === null ? 1 : 0,
      }
    : null;
  const ready =
    readyToCreate({
      kind,
      leaving,
      creating,
      filesRoll,
      ...(season ? { season: { signedIn, seriesName, season: seasonShown, first: firstShown } } : {}),
    }) && !(kind === "files" && intake.reading);
  const first = wholeIn(firstShown, maxEpisode) ?? 1;
  const furtherEpisodes = kind === "files" && season ? intake.otherEpisodes(first) : [];

  const handOver = (request: NewProductionRequest) => {
    if (request.landing && !prefersReducedMotion()) {
      setLeaving(true);
      setTimeout(() => onCreate(request), handOverMs);
    } else onCreate(request);
  };

  /** The roll made from the user's files: the episode's plan in a season, the whole read otherwise. */
  const filesPart = async (request: NewProductionRequest, plan: { roll: NewProductionRequest["roll"] } | null) => {
    const made = plan ?? intake.made;
    if (kind !== "files" || !made?.roll || !intake.made) return;
    request.roll = made.roll;
    request.blocks = made.roll.blocks;
    if (made.roll.intake) request.intake = made.roll.intake;
    if (made.roll.sources) request.sources = made.roll.sources;
    if (made.roll.musicNotes) request.musicNotes = made.roll.musicNotes;
    request.landing = {
      files: intake.readCount,
      credits: creditTotal(made.roll),
      songs: intake.songs,
      sections: intake.sections,
      review: intake.made.review,
      fileFor: await intake.bytesByRead(),
    };
  };

  /** The roll of one episode from the files, as the other-episodes answer says. */
  const episodePlan = (episode: number) => {
    if (kind !== "files" || intake.episodes.length === 0) return null;
    if (intake.othersChoice === "all") return intake.made;
    // An episode whose own sheets cover every day takes nobody from the others.
    return intake.planEpisode(episode, intake.othersChoice === "crew" && intake.asksOthersFor(episode));
  };

  const createSeasonProduction = async () => {
    const choice = { kind, config, openingCredits };
    const request = seasonRequest(choice, first);
    await filesPart(request, episodePlan(first));
    const roll = request.roll ?? buildNewRoll(request);
    const match = matchingSeries(series, seriesName);
    setError(null);
    setProgress("Creating the season");
    let made: { seasonId: string; episode: string };
    try {
      made = await createSeason({
        seriesId: match?.id ?? null,
        seriesName: seriesName.trim(),
        number: wholeIn(seasonShown, maxSeason) ?? 1,
        first,
        doc: shareableRoll(roll),
        resume,
        onProgress: setProgress,
      });
    } catch (e) {
      const seasonMade = isSeasonSetupError(e) && e.seasonId !== null;
      if (seasonMade) setResume(e.seasonId);
      setError(seasonFailureText(first, errorText(e), seasonMade));
      setProgress(null);
      return;
    }
    setResume(null);
    const failed: number[] = [];
    for (const n of furtherEpisodes) {
      setProgress(`Adding Episode ${n}`);
      const plan = episodePlan(n);
      try {
        await startFurtherEpisode(made.seasonId, n, plan?.roll ?? roll);
      } catch {
        failed.push(n);
      }
    }
    if (failed.length > 0) {
      await dialogs
        .message(failedEpisodesText(first, failed), { title: failedEpisodesTitle, kind: "warning" })
        .catch(() => {});
    }
    handOver({ ...request, roll, episodeOf: made.episode });
  };

  const create = async () => {
    if (!ready) return;
    if (season) {
      await createSeasonProduction();
      return;
    }
    const request = filmRequest({ kind, name, config, openingCredits, filmType });
    await filesPart(request, null);
    handOver(request);
  };

  const preset = framePresets.find((p) => p.width === config.width && p.height === config.height);
  const box = aspectBox(config.width, config.height);
  const setSize = (width: number, height: number) => setConfig((c) => ({ ...c, width, height }));

  return (
    <div className="lib-overlay wiz-overlay">
      <div {...trap} className={`wiz${leaving ? " leaving" : ""}`} aria-label="New production">
        <header className="wiz-head">
          <div>
            <div className="wiz-eyebrow">{stepHeader(step)}</div>
            <h2 className="wiz-title">{step === 3 && filesMode ? "Throw it all in" : stepTitle(step)}</h2>
          </div>
          <button type="button" className="btn-quiet wiz-close" disabled={leaving || creating} onClick={onCancel}>
            Close
          </button>
        </header>

        <div className="wiz-body">
          {step === 0 && (
            <div className="doors">
              <button type="button" className="door" onClick={() => setStep(1)}>
                <SampleCrawl />
                <span className="door-title">Build it here</span>
                <span className="door-go btn-primary">Start building</span>
              </button>
              <button
                type="button"
                className="door"
                disabled={!signedIn}
                title={!cloudConfigured ? noCloudCollect : signedIn ? undefined : signedOutCollect}
                onClick={onCollect}
              >
                <CollectMock />
                <span className="door-title">Collect it online</span>
                <span className="door-text">
                  Invite the crew to fill in the credits. Sync the results back here and render.
                </span>
                <span className="door-go btn-ghost">Open online</span>
              </button>
            </div>
          )}

          {step === 1 && (
            <div className="wp-cards" role="group" aria-label="What are you making">
              <button
                type="button"
                className={`wp-card${making === "film" ? " on" : ""}`}
                onClick={() => choose("film")}
              >
                <FilmPicture />
                <span className="wp-card-title">Feature film</span>
                <span className="wp-card-text">One roll, one sign-off.</span>
              </button>
              <button
                type="button"
                className={`wp-card${season ? " on" : ""}`}
                disabled={!signedIn}
                title={!cloudConfigured ? noCloudSeason : signedIn ? undefined : signedOutSeason}
                onClick={() => choose("season")}
              >
                <SeasonPicture />
                <span className="wp-card-title">TV season</span>
                <span className="wp-card-text">Built one episode at a time.</span>
              </button>
            </div>
          )}

          {step === 2 && (
            <div className="wiz-format">
              <div className="wiz-format-fields">
                {making === "film" && (
                  <LabeledField label="Type of film">
                    <Segmented
                      label="Type of film"
                      value={filmType}
                      options={[
                        ["live", "Live action"],
                        ["animated", "Animated"],
                        ["documentary", "Documentary"],
                      ]}
                      onChange={chooseFilmType}
                    />
                  </LabeledField>
                )}
                <div className="field">
                  <div className="field-head">
                    <span className="field-label">
                      {making === "film" ? "Does the film open with credits?" : "Does the show open with credits?"}
                    </span>
                    <HintDot
                      text={
                        making === "film"
                          ? 'If the director, writers and producers are already credited at the start, the end credits leave them out. Company logos, the title and "A film by" alone don\'t count.'
                          : "If the director and writer are already credited at the start, the end credits leave them out."
                      }
                    />
                  </div>
                  <Segmented
                    label="Opens with credits"
                    value={openingCredits}
                    options={[
                      ["end", "No"],
                      ["start", "Yes"],
                    ]}
                    onChange={setOpeningCredits}
                  />
                </div>
                <LabeledField label="Resolution">
                  <SelectField
                    label="Resolution"
                    value={preset ? preset.label : customPreset}
                    options={[
                      ...framePresets.map((p) => ({ value: p.label, label: p.label })),
                      ...(preset ? [] : [{ value: customPreset, label: "Custom" }]),
                    ]}
                    onChange={(label) => {
                      const p = framePresets.find((f) => f.label === label);
                      if (p) setSize(p.width, p.height);
                    }}
                  />
                </LabeledField>
                <div className="wiz-size">
                  <LabeledField label="Width">
                    <NumberField
                      label="Width"
                      className="ti"
                      value={config.width}
                      min={16}
                      step={2}
                      onChange={(w) => setSize(w, config.height)}
                    />
                  </LabeledField>
                  <LabeledField label="Height">
                    <NumberField
                      label="Height"
                      className="ti"
                      value={config.height}
                      min={16}
                      step={2}
                      onChange={(h) => setSize(config.width, h)}
                    />
                  </LabeledField>
                </div>
                <LabeledField label="Frame rate">
                  <SelectField
                    label="Frame rate"
                    value={config.fps}
                    options={frameRates.map((r) => ({ value: r, label: frameRateLabel(r) }))}
                    onChange={(fps) => setConfig((c) => ({ ...c, fps }))}
                  />
                </LabeledField>
              </div>
              <figure className="wiz-aspect">
                <div className="wiz-aspect-frame">
                  <div className="wiz-aspect-box" style={{ width: box.width, height: box.height }} />
                </div>
                <figcaption>
                  {config.width} × {config.height} · {aspectLabel(config.width, config.height)}
                </figcaption>
              </figure>
            </div>
          )}

          {step === 3 && (
            <div className="wiz-build">
              {filesMode ? (
                <GlowFrame busy={intake.reading} settleKey={intake.readCount}>
                  <WizardFilesStep intake={intake} onChooseMore={() => void chooseMore()} />
                </GlowFrame>
              ) : (
                <GlowFrame>
                  <IntakeCard
                    line={wizardFilesLine}
                    built={intake.made ? { credits: intake.credits, files: intake.readCount } : null}
                    onOpen={enterFiles}
                  />
                </GlowFrame>
              )}
              {!filesMode && (
                <div className="wiz-templates" role="group" aria-label="Templates">
                  {templateCards(making, filmType).map((card) => (
                    <button
                      key={card.kind}
                      type="button"
                      className={`wp-template${kind === card.kind ? " on" : ""}`}
                      aria-pressed={kind === card.kind}
                      onClick={() => setKind(card.kind)}
                    >
                      <span className="wp-template-title">{card.title}</span>
                      <span className="wp-template-text">{card.blurb}</span>
                      <span className="wp-template-count">
                        {card.sections} section{card.sections === 1 ? "" : "s"}
                      </span>
                    </button>
                  ))}
                </div>
              )}
              {filesChoseSeason && <p className="wiz-note">{filesChoseSeasonNote(intake.episodes.length)}</p>}
              {season ? (
                <SeasonFields
                  signedIn={signedIn}
                  needsName={kind !== null && seriesName.trim() === ""}
                  seriesName={seriesName}
                  season={seasonShown}
                  first={firstShown}
                  lockShow={creating || resume !== null}
                  lockFirst={creating}
                  onSeriesName={setSeriesName}
                  onSeason={setSeasonText}
                  onFirst={setFirstText}
                  onEnter={() => void create()}
                />
              ) : (
                <LabeledField label="What is it called?">
                  <input
                    className="ti wiz-name"
                    aria-label="What is it called?"
                    placeholder={defaultName(kind)}
                    value={name}
                    onChange={(e) => setName(e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") void create();
                    }}
                  />
                </LabeledField>
              )}
            </div>
          )}
        </div>

        <footer className="wiz-foot">
          {step > 0 && (
            <button
              type="button"
              className="btn-ghost"
              disabled={leaving || creating}
              onClick={() => (step === 3 && filesMode ? setFilesMode(false) : setStep(step - 1))}
            >
              Back
            </button>
          )}
          <span className="wiz-push" />
          {step === 2 && (
            <button type="button" className="btn-primary" onClick={() => setStep(3)}>
              Next
            </button>
          )}
          {step === 3 && (
            <button type="button" className="btn-create" disabled={!ready} onClick={() => void create()}>
              {createButtonLabel({ making, progress, firstEpisode: first, otherEpisodes: furtherEpisodes })}
            </button>
          )}
        </footer>
        {error && (
          <p className="wiz-error" role="alert">
            {error}
          </p>
        )}
      </div>
      {dragging && step !== 3 && <IntakeVeil />}
    </div>
  );
}
