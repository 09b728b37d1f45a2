// The style template panel: which saved look the roll follows, applying
// another, updating, saving as, deleting, and exchanging looks as style files,
// with the apply dialog that says what applying will change.
import { useEffect, useRef, useState } from "react";
import type { RollAction } from "../../edit/actionTypes";
import {
  countTemplateOverrides,
  rollMatchesTemplate,
  styleTemplateFromRoll,
  templateFontFamilies,
  type StyleTemplate,
} from "../../edit/styleTemplates";
import type { Roll } from "../../model/roll";
import { useMissingFonts, useSystemFonts } from "../../render/useFonts";
import { styleTemplates, type StyleTemplateStore } from "../../store/styleTemplates";
import { MoreMenu, type MenuItem } from "../../ui/MoreMenu";
import { SheetFrame } from "../../ui/SheetFrame";
import { overridesResetLabel } from "./panelModel";

export interface TemplateChoice {
  current: StyleTemplate | null;
  modified: boolean;
  label: string;
}

export function templateChoice(roll: Roll, list: readonly StyleTemplate[]): TemplateChoice {
  const current = list.find((t) => t.id === roll.styleTemplateId) ?? null;
  if (!current)
    return {
      current: null,
      modified: false,
      label: roll.styleTemplateName ? `${roll.styleTemplateName} (missing)` : "None",
    };
  const modified = !rollMatchesTemplate(roll, current);
  return { current, modified, label: modified ? `${current.name} (modified)` : current.name };
}

export function ApplyStyleDialog({
  roll,
  template,
  onApply,
  onClose,
}: {
  roll: Roll;
  template: StyleTemplate;
  onApply: (clearOverrides: boolean) => void;
  onClose: () => void;
}) {
  const [reset, setReset] = useState(false);
  const fonts = useSystemFonts();
  const missing = useMissingFonts();
  const overrides = countTemplateOverrides(roll, template);
  const known = new Set(fonts.map((f) => f.toLowerCase()));
  const absent =
    fonts.length > 0 ? templateFontFamilies(template).filter((f) => !known.has(f.toLowerCase()) || missing.has(f)) : [];
  return (
    <SheetFrame title={`Apply “${template.name}”`} onClose={onClose}>
      <p className="sheet-text">Replaces every global text style and the layout spacing.</p>
      {overrides > 0 && (
        <div className="apply-reset">
          <label className="check">
            <input type="checkbox" checked={reset} onChange={(e) => setReset(e.target.checked)} />{" "}
            {overridesResetLabel(overrides)}
          </label>
          <p className="panel-note">
            Left ticked off, those sections keep the values they were given and will not follow this style.
          </p>
        </div>
      )}
      {absent.length > 0 && (
        <p className="panel-warn">
          Not installed on this computer: {absent.join(", ")}. Those credits will draw in a substitute font until you
          install it.
        </p>
      )}
      <div className="sheet-actions">
        <button type="button" className="btn-ghost" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn-primary" onClick={() => onApply(reset)}>
          Apply style
        </button>
      </div>
    </SheetFrame>
  );
}

export interface StyleTemplatePanelProps {
  roll: Roll;
  dispatch: (a: RollAction) => void;
  list: readonly StyleTemplate[];
  setList: (list: StyleTemplate[]) => void;
  store?: StyleTemplateStore;
}

export function StyleTemplatePanel({ roll, dispatch, list, setList, store = styleTemplates }: StyleTemplatePanelProps) {
  const [busy, setBusy] = useState(false);
  const [naming, setNaming] = useState<string | null>(null);
  const [applying, setApplying] = useState<StyleTemplate | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  const { current, modified, label } = templateChoice(roll, list);
  const stored = current !== null && !current.builtin;

  useEffect(() => {
    let live = true;
    void store.listStyleTemplates().then((l) => live && setList(l));
    return () => {
      live = false;
    };
  }, [store, setList]);
  const namingOpen = naming !== null;
  useEffect(() => {
    if (namingOpen) nameField.current?.select();
  }, [namingOpen]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setFailure(null);
    try {
      await work();
    } catch (e) {
      setFailure(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  const replaceIn = (t: StyleTemplate) => {
    const at = list.findIndex((x) => x.id === t.id);
    setList(at < 0 ? [...list, t] : list.map((x, i) => (i === at ? t : x)));
  };
  const saveAs = (name: string) =>
    run(async () => {
      const saved = await store.saveStyleTemplate(styleTemplateFromRoll(roll, name));
      replaceIn(saved);
      dispatch({ type: "setStyleTemplateRef", id: saved.id, name: saved.name });
      setNaming(null);
    });

  const items: MenuItem[] = [
    {
      label: "Update",
      disabled: busy || !stored || !modified,
      hint: !stored
        ? "Built-in styles can’t be changed. Use Save as."
        : !modified
          ? "Nothing to save. This roll matches the template."
          : undefined,
      onClick: () =>
        void run(async () => {
          if (!current) return;
          const saved = await store.saveStyleTemplate({ ...styleTemplateFromRoll(roll, current.name), id: current.id });
          replaceIn(saved);
          dispatch({ type: "setStyleTemplateRef", id: saved.id, name: saved.name });
        }),
    },
    { label: "Save as", disabled: busy, onClick: () => setNaming(current?.name ?? "My style") },
    {
      label: "Delete",
      disabled: busy || !stored,
      hint: !stored ? "Built-in styles can’t be deleted." : undefined,
      onClick: () =>
        void run(async () => {
          if (!current) return;
          await store.deleteStyleTemplate(current.id);
          setList(list.filter((t) => t.id !== current.id));
        }),
    },
    {
      label: "Export to a file",
      disabled: busy || current === null,
      hint: current === null ? "Save this look first." : undefined,
      onClick: () => void run(async () => void (current && (await store.exportStyleFile(current)))),
    },
    {
      label: "Import from a file",
      disabled: busy,
      onClick: () =>
        void run(async () => {
          // A file that is not a style, like a cancelled dialog, changes nothing.
          const imported = await store.importStyleFile().catch(() => null);
          if (!imported) return;
          const saved = await store.saveStyleTemplate(imported);
          replaceIn(saved);
          setApplying(saved);
        }),
    },
  ];

  return (
    <div className="template-panel">
      <div className="template-row">
        <select
          className="ti"
          aria-label="Style template"
          value={current?.id ?? "__none"}
          onChange={(e) => {
            const t = list.find((x) => x.id === e.target.value);
            if (t) setApplying(t);
          }}
        >
          {!current && <option value="__none">{label}</option>}
          {list.map((t) => (
            <option key={t.id} value={t.id}>
              {t.id === current?.id ? label : t.name}
            </option>
          ))}
        </select>
        <MoreMenu label="Style template actions" items={items} />
      </div>
      {naming !== null && (
        <div className="template-name">
          <input
            ref={nameField}
            className="ti"
            autoFocus
            spellCheck={false}
            placeholder="Style name"
            value={naming}
            onChange={(e) => setNaming(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && naming.trim() !== "" && !busy) void saveAs(naming);
              else if (e.key === "Escape") {
                e.stopPropagation();
                setNaming(null);
              }
            }}
          />
          <button
            type="button"
            className="btn-primary"
            disabled={busy || naming.trim() === ""}
            onClick={() => void saveAs(naming)}
          >
            Save
          </button>
          <button type="button" className="btn-ghost" onClick={() => setNaming(null)}>
            Cancel
          </button>
        </div>
      )}
      {failure && (
        <p className="panel-warn" role="alert">
          {failure}
        </p>
      )}
      {applying && (
        <ApplyStyleDialog
          roll={roll}
          template={applying}
          onClose={() => setApplying(null)}
          onApply={(clearOverrides) => {
            dispatch({ type: "applyStyleTemplate", template: applying, clearOverrides, step: true });
            setApplying(null);
          }}
        />
      )}
    </div>
  );
}
