// The editor's place in the frame, until the editor itself comes: the open
// production's name and size, its Production settings, and the way home.
import { useState } from "react";
import { reduceRoll } from "../edit/actions";
import type { RollAction } from "../edit/actionTypes";
import { saveProduction, type Production } from "../store/productions";
import { gearIcon } from "../ui/icons";
import { isWindowFullscreen, setWindowFullscreen } from "../ui/fullscreen";
import { ProductionSettings } from "../ui/ProductionSettings";
import type { EditorScreenProps } from "./editorProps";

function sizeLine(p: Production): string {
  const sections = p.roll.blocks.length;
  const cards = p.roll.blocks.filter((b) => b.type !== "card" && "card" in b).length;
  const { width, height } = p.roll.config;
  const played = cards === 0 ? "" : ` (${cards === sections ? "all" : cards} played as cards)`;
  return `${sections} ${sections === 1 ? "section" : "sections"}${played} · ${width} × ${height}`;
}

export function EditorScreen({ project, onExitToHome }: EditorScreenProps) {
  const [production, setProduction] = useState(project);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [saveError, setSaveError] = useState<string | null>(null);

  // Every change is stored at once, so nothing done here is lost.
  const dispatch = (action: RollAction) => {
    const roll = reduceRoll(production.roll, action);
    if (roll === production.roll) return;
    const next = { ...production, roll, updatedAt: Date.now() };
    setProduction(next);
    saveProduction(next).then(
      () => setSaveError(null),
      (e) => setSaveError(String(e instanceof Error ? e.message : e)),
    );
  };

  const exit = async () => {
    if (await isWindowFullscreen()) await setWindowFullscreen(false);
    onExitToHome();
  };

  return (
    <main className="frame-screen frame-editor">
      <header className="frame-bar">
        <button type="button" className="btn-quiet" onClick={exit}>
          ‹ Productions
        </button>
        <div className="frame-bar-name">{production.name}</div>
        <button type="button" className="btn-ghost" onClick={() => setSettingsOpen(true)}>
          {gearIcon()} Production settings
        </button>
      </header>
      <div className="frame-card">
        <div className="frame-eyebrow">Editor</div>
        <h1 className="frame-title ov-blur-in">{production.name}</h1>
        <p className="frame-line">{sizeLine(production)}</p>
        <p className="frame-note">The outline, the preview and the panels come here.</p>
        {saveError && (
          <p className="err" role="alert">
            {saveError}
          </p>
        )}
      </div>
      {settingsOpen && (
        <ProductionSettings production={production} dispatch={dispatch} onClose={() => setSettingsOpen(false)} />
      )}
    </main>
  );
}
