// Finish the roll: a step dialog that asks for the copyright holder, the story,
// rating, unions, places, incentives, animals, vendors and legal text, collects
// the logo files, and hands the answers and files back to build the ending.
import { createPortal } from "react-dom";
import { useEffect, useMemo, useRef, useState, type DragEvent, type ReactNode } from "react";
import {
  endingAnswers,
  endingHints,
  endingNeeds,
  legalText,
  matchNeed,
  placeLine,
  standardLegalLines,
  vendorMarks,
  type EndingAnswers,
  type LogoFile,
  type LogoNeed,
} from "../../model/ending";
import { editedEndingBlocks, endingLogoFiles, type EndingFiles } from "../../model/endingBuild";
import { logosForNeed, type LogoEntry } from "../../model/logoCatalogue";
import type { Roll } from "../../model/roll";
import type { SeasonEnding } from "../../cloud";
import { useImageUrl } from "../../render/useImageUrl";
import { useFocusTrap } from "../../ui/useFocusTrap";
import {
  addOtherVendor,
  finishSteps,
  handEditedNote,
  nounOf,
  stepTitle,
  takeVendor,
  unmatchedNote,
  vendorDisplayName,
  vendorSuggestions,
  type StepKey,
} from "./finishModel";
import { notStored, storeLibraryLogo, useDarkPicture } from "../logos/libraryLogos";
import { choosePictureFiles } from "../outline/logoEditors";
import { LogoLibraryDialog } from "../logos/LogoLibraryDialog";
import "./finish.css";

export interface FinishRollProps {
  roll: Roll;
  tv: boolean;
  /** Stores a picture file; the stored logo record, or null when it is not one. */
  storeLogo: (file: File) => Promise<LogoFile | null>;
  /** Text recognised in a picture, for matching files whose names say nothing. */
  readLogo?: (file: File) => Promise<string>;
  /** The logo library's address; empty when there is none. */
  libraryBase: string;
  /** Another episode's ending, offered when this roll has none yet. */
  fromSeason?: SeasonEnding | null;
  onBuild: (answers: EndingAnswers, files: EndingFiles) => void;
  onClose: () => void;
}

function initialAnswers(roll: Roll, tv: boolean, season: SeasonEnding | null | undefined): EndingAnswers {
  const own = endingAnswers(roll, String(new Date().getFullYear()), tv);
  if (roll.ending !== undefined || !season) return own;
  const { picture: _p, ...theirs } = season.answers;
  return {
    ...theirs,
    series: own.series,
    ...(own.picture ? { picture: own.picture } : {}),
    animals: own.animals,
    humane: false,
    humaneNo: "",
  };
}

const moveOnMs = 160;

function Option({ title, text, on, onClick }: { title: string; text?: string; on: boolean; onClick: () => void }) {
  return (
    <button type="button" className={on ? "fr-option on" : "fr-option"} aria-pressed={on} onClick={onClick}>
      <span className="fr-option-title">{title}</span>
      {text && <span className="fr-option-text">{text}</span>}
    </button>
  );
}

function Lead({ children }: { children: ReactNode }) {
  return <p className="fr-lead">{children}</p>;
}

// ---------------------------------------------------------------- logo tiles

function TilePicture({ file }: { file: LogoFile }) {
  const url = useImageUrl(file.src);
  const dark = useDarkPicture(url);
  return (
    <span className={dark ? "fr-tile-pic light" : "fr-tile-pic"}>
      {url && <img src={url} alt="" draggable={false} />}
    </span>
  );
}

interface TilesProps {
  needs: LogoNeed[];
  files: EndingFiles;
  setFile: (key: string, file: LogoFile | null) => void;
  storeLogo: FinishRollProps["storeLogo"];
  readLogo?: FinishRollProps["readLogo"];
  libraryBase: string;
  onLibraryVendor: (entry: LogoEntry, file: LogoFile) => void;
  /** The library is open over the dialog and takes the keyboard. */
  onLibrary: (open: boolean) => void;
  edited: number;
}

function LogoTiles({
  needs,
  files,
  setFile,
  storeLogo,
  readLogo,
  libraryBase,
  onLibraryVendor,
  onLibrary,
  edited,
}: TilesProps) {
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState("");
  const [library, setLibraryState] = useState<{ only?: string[]; need?: LogoNeed } | null>(null);
  const setLibrary = (v: { only?: string[]; need?: LogoNeed } | null) => {
    setLibraryState(v);
    onLibrary(v !== null);
  };

  const place = async (pictures: File[], onto?: LogoNeed) => {
    const images = pictures.filter((f) => f.type.startsWith("image/"));
    if (images.length === 0) return;
    setBusy(true);
    setNote("");
    const taken: Record<string, unknown> = { ...files };
    const unmatched: string[] = [];
    try {
      for (const [i, f] of images.entries()) {
        let need = i === 0 ? onto : undefined;
        need ??= matchNeed(f.name, needs, taken);
        if (!need && readLogo) need = matchNeed(await readLogo(f).catch(() => ""), needs, taken);
        if (!need) {
          unmatched.push(f.name);
          continue;
        }
        const stored = await storeLogo(f);
        if (!stored) {
          setNote(notStored);
          continue;
        }
        taken[need.key] = stored;
        setFile(need.key, { ...stored, name: f.name });
      }
    } finally {
      setBusy(false);
    }
    if (unmatched.length > 0) setNote(unmatchedNote(unmatched));
  };

  const dropped = (e: DragEvent, onto?: LogoNeed) => {
    e.preventDefault();
    e.stopPropagation();
    void place([...e.dataTransfer.files], onto);
  };
  const over = (e: DragEvent) => [...e.dataTransfer.types].includes("Files") && e.preventDefault();

  const addFromLibrary = async (entry: LogoEntry, bytes: Uint8Array) => {
    const stored = await storeLibraryLogo(entry, bytes);
    const { id: _id, ...file } = stored;
    if (library?.need) setFile(library.need.key, file);
    else onLibraryVendor(entry, file);
  };

  return (
    <div className="fr-tiles-step" onDragOver={over} onDrop={(e) => dropped(e)}>
      {edited > 0 && <p className="fr-note">{handEditedNote(edited)}</p>}
      <div className="fr-tiles">
        {needs.map((need) => {
          const file = files[need.key];
          const entries = libraryBase ? logosForNeed(need.key) : [];
          const hosted = entries.some((e) => e.hosted);
          return (
            <div
              key={need.key}
              className={file ? "fr-tile filled" : "fr-tile"}
              onDragOver={over}
              onDrop={(e) => dropped(e, need)}
            >
              {file ? (
                <>
                  <TilePicture file={file} />
                  <span className="fr-tile-label">{need.label}</span>
                  <button
                    type="button"
                    className="tile-x"
                    aria-label={`Remove the ${need.label} logo`}
                    title={`Remove the ${need.label} logo`}
                    onClick={() => setFile(need.key, null)}
                  >
                    ✕
                  </button>
                </>
              ) : (
                <>
                  <span className="fr-tile-empty" />
                  <span className="fr-tile-label">{need.label}</span>
                  <button
                    type="button"
                    className="chip fr-tile-act"
                    disabled={busy}
                    onClick={async () => {
                      if (entries.length > 0) setLibrary({ only: entries.map((e) => e.key), need });
                      else void place(await choosePictureFiles(false), need);
                    }}
                  >
                    {hosted ? "Add" : entries.length > 0 ? "How to get it" : "Choose file"}
                  </button>
                </>
              )}
            </div>
          );
        })}
        {libraryBase && (
          <button type="button" className="fr-tile another" disabled={busy} onClick={() => setLibrary({})}>
            <span className="fr-tile-label">Another logo</span>
            <span className="fr-tile-sub">From the library</span>
          </button>
        )}
      </div>
      {busy && (
        <p className="fr-note" role="status">
          Adding
        </p>
      )}
      {note && <p className="fr-note warn">{note}</p>}
      {library && (
        <LogoLibraryDialog
          base={libraryBase}
          only={library.only}
          onAdd={addFromLibrary}
          onClose={() => setLibrary(null)}
        />
      )}
    </div>
  );
}

// ---------------------------------------------------------------- the dialog

export function FinishRollDialog({
  roll,
  tv,
  storeLogo,
  readLogo,
  libraryBase,
  fromSeason,
  onBuild,
  onClose,
}: FinishRollProps) {
  const [libraryOpen, setLibraryOpen] = useState(false);
  const trap = useFocusTrap(onClose, !libraryOpen);
  const hints = useMemo(() => endingHints(roll), [roll]);
  const season = roll.ending === undefined ? fromSeason : null;
  const [a, setA] = useState<EndingAnswers>(() => initialAnswers(roll, tv, season));
  const [files, setFiles] = useState<EndingFiles>(() => (season ? { ...season.files } : endingLogoFiles(roll)));
  const [step, setStep] = useState<StepKey>("owner");
  const edited = useMemo(() => editedEndingBlocks(roll).length, [roll]);
  const rebuilding = roll.ending !== undefined;
  const steps = finishSteps(a, tv, hints.animalTrainer);
  const at = Math.max(0, steps.indexOf(step));
  const last = at === steps.length - 1;
  const noun = nounOf(tv, a);
  const animated = a.picture === "animated";
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const set = (patch: Partial<EndingAnswers>) => setA((x) => ({ ...x, ...patch }));
  const go = (d: number) =>
    setStep((s) => {
      const list = finishSteps(aRef.current, tv, hints.animalTrainer);
      const i = Math.max(0, list.indexOf(s));
      return list[Math.min(list.length - 1, Math.max(0, i + d))];
    });
  const aRef = useRef(a);
  aRef.current = a;
  const moveOn = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => go(1), moveOnMs);
  };
  const build = () => onBuild(a, files);
  const next = () => (last ? build() : go(1));

  let body: ReactNode = null;
  let lead: ReactNode = null;
  if (step === "owner") {
    body = (
      <OwnerStep
        value={a.owner}
        note={
          season
            ? `Answers from ${season.from}`
            : a.owner.trim() !== "" && a.owner === hints.owner
              ? "From your credits"
              : ""
        }
        onChange={(owner) => set({ owner })}
        onEnter={() => a.owner.trim() && go(1)}
      />
    );
  } else if (step === "story") {
    body = (
      <div className="fr-options">
        <Option
          title="Fiction"
          text="The persons and events are fictitious."
          on={a.story === "fiction"}
          onClick={() => (set({ story: "fiction" }), moveOn())}
        />
        <Option
          title="Based on real events"
          text="Some characters, incidents and dialogue are fictionalized."
          on={a.story === "real"}
          onClick={() => (set({ story: "real" }), moveOn())}
        />
      </div>
    );
  } else if (step === "rating") {
    body = (
      <>
        <div className="fr-options">
          <Option title="Yes" on={a.rated} onClick={() => set({ rated: true })} />
          <Option
            title="Not yet"
            text="Answer again once it is."
            on={!a.rated}
            onClick={() => (set({ rated: false }), moveOn())}
          />
        </div>
        {a.rated && (
          <label className="fr-field">
            <span className="field-label">Certificate number</span>
            <input
              className="ti"
              inputMode="numeric"
              placeholder="Can be added later"
              value={a.mpa}
              onChange={(e) => set({ mpa: e.target.value.replace(/\D/g, "").slice(0, 6) })}
            />
          </label>
        )}
      </>
    );
  } else if (step === "unions") {
    lead = <Lead>Select all that apply.</Lead>;
    body = (
      <div className="fr-options">
        <Option
          title={animated ? "The Animation Guild" : "IATSE"}
          text={animated ? "Crew, IATSE Local 839" : "Crew"}
          on={a.iatse}
          onClick={() => set({ iatse: !a.iatse })}
        />
        <Option
          title="SAG-AFTRA"
          text={animated ? "Voice cast" : "Cast"}
          on={a.sag}
          onClick={() => set({ sag: !a.sag })}
        />
        <Option title="Neither" on={!a.iatse && !a.sag} onClick={() => (set({ iatse: false, sag: false }), moveOn())} />
      </div>
    );
  } else if (step === "places") {
    lead = (
      <Lead>
        {hints.places.length > 0 ? "From your unit credits. Add any that are missing." : "Add each state or country."}
      </Lead>
    );
    body = (
      <ChipsField
        items={a.places}
        label="Add a state or country"
        onRemove={(p) => set({ places: a.places.filter((x) => x !== p), helped: a.helped.filter((x) => x !== p) })}
        onAdd={(p) => !a.places.includes(p) && set({ places: [...a.places, p] })}
        onEmptyEnter={() => go(1)}
      />
    );
  } else if (step === "helped") {
    lead = <Lead>A tax credit, rebate or grant. Each is acknowledged with its logo.</Lead>;
    body = (
      <>
        <div className="fr-options">
          {a.places.map((p) => (
            <Option
              key={p}
              title={p}
              on={a.helped.includes(p)}
              onClick={() =>
                set({
                  helped: a.helped.includes(p)
                    ? a.helped.filter((x) => x !== p)
                    : a.places.filter((x) => x === p || a.helped.includes(x)),
                })
              }
            />
          ))}
          <Option title="None of them" on={a.helped.length === 0} onClick={() => (set({ helped: [] }), moveOn())} />
        </div>
        {a.helped
          .filter((p) => placeLine(p).preCrawl > 0)
          .map((p) => (
            <p key={p} className="fr-note">
              {p} requires its logo for {placeLine(p).preCrawl} seconds before the crew crawl. It goes there.
            </p>
          ))}
      </>
    );
  } else if (step === "animals") {
    if (hints.animalTrainer) lead = <Lead>Your credits list {hints.animalTrainer}.</Lead>;
    body = (
      <>
        <div className="fr-options">
          <Option title="Yes" on={a.animals} onClick={() => set({ animals: true })} />
          <Option title="No" on={!a.animals} onClick={() => (set({ animals: false, humane: false }), moveOn())} />
        </div>
        {a.animals && (
          <>
            <h3 className="fr-sub">Was the animal action monitored by American Humane?</h3>
            <div className="fr-options">
              <Option title="Yes" on={a.humane} onClick={() => set({ humane: true })} />
              <Option title="No" on={!a.humane} onClick={() => (set({ humane: false }), moveOn())} />
            </div>
          </>
        )}
        {a.animals && a.humane && (
          <label className="fr-field">
            <span className="field-label">Certificate number</span>
            <input
              className="ti"
              placeholder="Can be added later"
              value={a.humaneNo}
              onChange={(e) => set({ humaneNo: e.target.value })}
            />
          </label>
        )}
      </>
    );
  } else if (step === "vendors") {
    lead = (
      <Lead>
        {hints.vendors.length > 0 || hints.otherVendors.length > 0
          ? "Selected from your credits."
          : `Select any that worked on the ${noun}.`}
      </Lead>
    );
    body = (
      <VendorsStep
        a={a}
        setA={setA}
        hinted={hints.vendors}
        hintedOthers={hints.otherVendors}
        onEmptyEnter={() => go(1)}
      />
    );
  } else if (step === "legal") {
    lead = <Lead>Standard disclaimers. Subject to review by production counsel.</Lead>;
    const standard = legalText(standardLegalLines(a));
    body = (
      <>
        <textarea
          className="ta fr-legal"
          rows={9}
          aria-label="The legal text"
          value={a.legal ?? standard}
          onChange={(e) => {
            const text = e.target.value;
            setA((x) => {
              const { legal: _old, ...rest } = x;
              return text === legalText(standardLegalLines(x)) ? rest : { ...rest, legal: text };
            });
          }}
        />
        <button
          type="button"
          className="btn-quiet"
          disabled={a.legal === undefined}
          onClick={() => setA(({ legal: _l, ...rest }) => rest)}
        >
          Use the standard wording
        </button>
      </>
    );
  } else if (step === "logos") {
    lead = <Lead>Drop the files on their boxes, or all at once. Any you don&apos;t have can be added later.</Lead>;
    body = (
      <LogoTiles
        needs={endingNeeds(a)}
        files={files}
        setFile={(key, file) =>
          setFiles((f) => {
            const out = { ...f };
            if (file) out[key] = file;
            else delete out[key];
            return out;
          })
        }
        storeLogo={storeLogo}
        readLogo={readLogo}
        libraryBase={libraryBase}
        edited={edited}
        onLibrary={setLibraryOpen}
        onLibraryVendor={(entry, file) => {
          const nextA = takeVendor(aRef.current, entry);
          setA(nextA);
          const mark = vendorMarks.find((v) => (entry.fills ?? []).includes(v.key));
          setFiles((f) => ({ ...f, [mark ? mark.key : `other:${vendorDisplayName(entry)}`]: file }));
        }}
      />
    );
  }

  return createPortal(
    <div className="lib-overlay fr-scrim" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div {...trap} className="fr-panel" aria-label="Finish the roll">
        <header className="fr-head">
          <div className="fr-dots" aria-hidden="true">
            {steps.map((s, i) => (
              <span key={s} className={i === at ? "fr-dot current" : i < at ? "fr-dot done" : "fr-dot"} />
            ))}
          </div>
          <div className="fr-titles">
            <div className="sheet-eyebrow">Finish the roll</div>
            <h2 className="fr-title">{stepTitle(step, noun)}</h2>
          </div>
          <button type="button" className="sheet-close" aria-label="Close" title="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="fr-body">
          {lead}
          {body}
        </div>
        <footer className="fr-foot">
          {at > 0 && (
            <button type="button" className="btn-ghost" onClick={() => go(-1)}>
              Back
            </button>
          )}
          <span className="wiz-push" />
          {!last && (
            <button type="button" className="btn-quiet" onClick={() => go(1)}>
              Skip
            </button>
          )}
          <button
            type="button"
            className="btn-primary"
            disabled={step === "owner" && a.owner.trim() === ""}
            onClick={next}
          >
            {last ? (rebuilding ? "Rebuild the ending" : "Build the ending") : "Next"}
          </button>
        </footer>
      </div>
    </div>,
    document.body,
  );
}

function OwnerStep({
  value,
  note,
  onChange,
  onEnter,
}: {
  value: string;
  note: string;
  onChange: (v: string) => void;
  onEnter: () => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  // After the focus trap has placed the focus on the panel.
  useEffect(() => {
    const t = setTimeout(() => ref.current?.focus(), 0);
    return () => clearTimeout(t);
  }, []);
  return (
    <label className="fr-field">
      <input
        ref={ref}
        className="ti fr-big"
        placeholder="Company name"
        aria-label="Company name"
        spellCheck={false}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => e.key === "Enter" && (e.preventDefault(), onEnter())}
      />
      {note && <span className="fr-note">{note}</span>}
    </label>
  );
}

function ChipsField(props: {
  items: string[];
  label: string;
  onRemove: (v: string) => void;
  onAdd: (v: string) => void;
  onEmptyEnter: () => void;
}) {
  const [text, setText] = useState("");
  const commit = () => {
    const t = text.trim();
    if (t) props.onAdd(t);
    setText("");
  };
  return (
    <div className="fr-chips-field">
      <div className="fr-chips">
        {props.items.map((p) => (
          <span key={p} className="chip fr-chip">
            {p}
            <button
              type="button"
              className="fr-chip-x"
              aria-label={`Remove ${p}`}
              title={`Remove ${p}`}
              onClick={() => props.onRemove(p)}
            >
              ×
            </button>
          </span>
        ))}
      </div>
      <input
        className="ti"
        placeholder={props.label}
        aria-label={props.label}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key !== "Enter") return;
          e.preventDefault();
          if (text.trim()) commit();
          else props.onEmptyEnter();
        }}
      />
    </div>
  );
}

function VendorsStep(props: {
  a: EndingAnswers;
  setA: (f: (a: EndingAnswers) => EndingAnswers) => void;
  hinted: string[];
  hintedOthers: string[];
  onEmptyEnter: () => void;
}) {
  const { a, setA } = props;
  const [text, setText] = useState("");
  const [hi, setHi] = useState(-1);
  const suggestions = useMemo(() => (text.trim() ? vendorSuggestions(text, a) : []), [text, a]);
  const take = (e: LogoEntry) => {
    setA((x) => takeVendor(x, e));
    setText("");
    setHi(-1);
  };
  const addTyped = () => {
    if (text.trim()) setA((x) => addOtherVendor(x, text));
    setText("");
    setHi(-1);
  };
  const offered = props.hintedOthers.filter((o) => !a.otherVendors.some((x) => x.toLowerCase() === o.toLowerCase()));
  return (
    <>
      <div className="fr-options fr-vendors">
        {vendorMarks.map((v) => {
          const on = a.vendors.includes(v.key);
          return (
            <Option
              key={v.key}
              title={v.label}
              text={props.hinted.includes(v.key) ? "In your credits" : undefined}
              on={on}
              onClick={() =>
                setA((x) => ({
                  ...x,
                  vendors: on
                    ? x.vendors.filter((k) => k !== v.key)
                    : vendorMarks.filter((m) => m.key === v.key || x.vendors.includes(m.key)).map((m) => m.key),
                }))
              }
            />
          );
        })}
      </div>
      <h3 className="fr-sub">Any others?</h3>
      <div className="fr-chips">
        {a.otherVendors.map((o) => (
          <span key={o} className="chip fr-chip">
            {o}
            <button
              type="button"
              className="fr-chip-x"
              aria-label={`Remove ${o}`}
              title={`Remove ${o}`}
              onClick={() => setA((x) => ({ ...x, otherVendors: x.otherVendors.filter((y) => y !== o) }))}
            >
              ×
            </button>
          </span>
        ))}
      </div>
      <div className="fr-suggest-wrap">
        <input
          className="ti"
          placeholder="Add a company by name"
          aria-label="Add a company by name"
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setHi(-1);
          }}
          onBlur={addTyped}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown" || e.key === "ArrowUp") {
              e.preventDefault();
              if (suggestions.length > 0)
                setHi((h) => (h + (e.key === "ArrowDown" ? 1 : suggestions.length - 1)) % suggestions.length);
            } else if (e.key === "Escape" && text) {
              e.preventDefault();
              e.stopPropagation();
              setText("");
            } else if (e.key === "Enter") {
              e.preventDefault();
              const exact = suggestions.find((s) => vendorDisplayName(s).toLowerCase() === text.trim().toLowerCase());
              if (hi >= 0 && suggestions[hi]) take(suggestions[hi]);
              else if (exact) take(exact);
              else if (text.trim()) addTyped();
              else props.onEmptyEnter();
            }
          }}
        />
        {suggestions.length > 0 && (
          <ul className="fr-suggest" role="listbox">
            {suggestions.map((s, i) => (
              <li
                key={s.key}
                role="option"
                aria-selected={i === hi}
                className={i === hi ? "on" : ""}
                onMouseDown={(e) => (e.preventDefault(), take(s))}
              >
                {vendorDisplayName(s)}
              </li>
            ))}
          </ul>
        )}
      </div>
      {offered.length > 0 && (
        <div className="fr-offered">
          <span className="field-label">In your credits</span>
          {offered.map((o) => (
            <button key={o} type="button" className="chip" onClick={() => setA((x) => addOtherVendor(x, o))}>
              + {o}
            </button>
          ))}
        </div>
      )}
    </>
  );
}
