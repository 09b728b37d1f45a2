// The output panel of the production settings: the frame size by preset or by
// figure and the frame rate, with the scroll speed carried across the change.
import { useState } from "react";
import type { RollAction } from "../../edit/actionTypes";
import { framePresets, frameRates, type RollConfig } from "../../model/roll";
import { LabeledField, SelectField } from "../../ui/fields";
import { clampFrameSide, presetPatch, ratePatch, sizePatch } from "./panelModel";

function SideField({ label, value, onCommit }: { label: string; value: number; onCommit: (v: number) => void }) {
  const [typed, setTyped] = useState<string | null>(null);
  const commit = () => {
    if (typed === null) return;
    const n = Number(typed);
    setTyped(null);
    if (typed.trim() !== "" && Number.isFinite(n)) {
      const v = clampFrameSide(n);
      if (v !== value) onCommit(v);
    }
  };
  return (
    <LabeledField label={label}>
      <input
        className="ti"
        type="number"
        aria-label={label}
        min={16}
        max={16384}
        step={2}
        value={typed ?? value}
        onChange={(e) => setTyped(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => e.key === "Enter" && e.currentTarget.blur()}
      />
    </LabeledField>
  );
}

export function OutputPanel({ config, dispatch }: { config: RollConfig; dispatch: (a: RollAction) => void }) {
  const preset = framePresets.find((p) => p.width === config.width && p.height === config.height);
  const options = [
    ...framePresets.map((p) => ({ value: p.label, label: p.label })),
    ...(preset ? [] : [{ value: "custom", label: "Custom" }]),
  ];
  const set = (patch: Partial<RollConfig>) => dispatch({ type: "setConfig", patch });
  return (
    <div className="output-panel">
      <h3 className="settings-sec-title">Output</h3>
      <LabeledField label="Resolution">
        <SelectField
          label="Resolution"
          value={preset?.label ?? "custom"}
          options={options}
          onChange={(label) => {
            const p = framePresets.find((x) => x.label === label);
            if (p) set(presetPatch(config, p.width, p.height));
          }}
        />
      </LabeledField>
      {!preset && <p className="panel-note">Custom size. Set Width and Height below.</p>}
      <div className="field-pair">
        <SideField label="Width" value={config.width} onCommit={(v) => set(sizePatch(config, "width", v))} />
        <SideField label="Height" value={config.height} onCommit={(v) => set(sizePatch(config, "height", v))} />
      </div>
      <LabeledField label="Frame rate">
        <SelectField
          label="Frame rate"
          value={config.fps}
          options={frameRates.map((r) => ({ value: r, label: `${r} fps` }))}
          onChange={(fps) => set(ratePatch(config, fps))}
        />
      </LabeledField>
      <p className="settings-hint">
        Scroll speed, spacing and the background live in the bar under the preview. The runtime is whatever the speed
        and spacing produce.
      </p>
    </div>
  );
}
