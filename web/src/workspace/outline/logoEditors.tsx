// The photo editor of a picture section and the logo grid editor: tiles and
// slots that take dropped or chosen pictures (stored in the picture store),
// captions per slot, dragging logos between slots and the grid's settings.
import { useRef, useState, type DragEvent } from "react";
import type { RollAction } from "../../edit/actionTypes";
import type { LogoBlock, LogoItem, LogoTone } from "../../model/roll";
import { storeImages, typeForName } from "../../render/pictures";
import { useImageUrl } from "../../render/useImageUrl";
import { nativeBridge } from "../../shell/nativeBridge";
import { dialogs } from "../../shell/services";
import { LabeledField } from "../../ui/fields";
import { NumberField } from "../../ui/NumberField";
import { showPictureEvent, type ShowPictureDetail } from "../events";
import { storeLibraryLogo, useLibraryBase } from "../logos/libraryLogos";
import { LogoLibraryDialog } from "../logos/LogoLibraryDialog";
import { logoGridEditorSlots, withCaption } from "../panels/panelModel";

const imageExtensions = ["png", "jpg", "jpeg", "gif", "webp"];

function toItems(stored: Awaited<ReturnType<typeof storeImages>>): LogoItem[] {
  return stored.map((p) => ({
    id: p.id,
    src: p.src,
    imgWidth: p.imgWidth,
    imgHeight: p.imgHeight,
    ...(p.name ? { name: p.name } : {}),
  }));
}

async function droppedPictures(e: DragEvent): Promise<LogoItem[]> {
  const files = [...e.dataTransfer.files].filter((f) => f.type.startsWith("image/"));
  return toItems(await storeImages(files));
}

/** Picture files the user picks in the open dialog, read into memory. */
export async function choosePictureFiles(multiple: boolean): Promise<File[]> {
  const chosen = await dialogs.open({
    title: "Choose pictures",
    multiple,
    filters: [{ name: "Pictures", extensions: imageExtensions }],
  });
  const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen];
  const files: File[] = [];
  for (const path of paths) {
    const bytes = await nativeBridge.readFile(path).catch(() => null);
    if (!bytes) continue;
    const name = path.split("/").pop() ?? "";
    files.push(new File([bytes as BlobPart], name, { type: typeForName(name) }));
  }
  return files;
}

async function chosenPictures(multiple: boolean): Promise<LogoItem[]> {
  return toItems(await storeImages(await choosePictureFiles(multiple)));
}

const hasFiles = (e: DragEvent) => [...e.dataTransfer.types].includes("Files");

function Picture({ src, className }: { src: string; className: string }) {
  const url = useImageUrl(src);
  return url ? <img className={className} src={url} alt="" draggable={false} /> : <span className={className} />;
}

export function PhotoEditor({ block, dispatch }: { block: LogoBlock; dispatch: (a: RollAction) => void }) {
  const add = (logos: LogoItem[]) => logos.length > 0 && dispatch({ type: "addLogos", id: block.id, logos });
  return (
    <div className="photo-tiles">
      {block.logos.map((logo) => (
        <div
          key={logo.id}
          className="photo-tile"
          onDragOver={(e) => hasFiles(e) && e.preventDefault()}
          onDrop={async (e) => {
            e.preventDefault();
            const [pic] = await droppedPictures(e);
            if (pic)
              dispatch({
                type: "replaceLogo",
                id: block.id,
                logoId: logo.id,
                logo: { ...pic, ...(logo.hold !== undefined ? { hold: logo.hold } : {}) },
              });
          }}
        >
          <button
            type="button"
            className="photo-show"
            title="Show on the preview"
            onClick={() =>
              window.dispatchEvent(
                new CustomEvent<ShowPictureDetail>(showPictureEvent, {
                  detail: { blockId: block.id, logoId: logo.id },
                }),
              )
            }
          >
            <Picture src={logo.src} className="photo-img" />
          </button>
          <button
            type="button"
            className="tile-x"
            title="Remove"
            onClick={() => dispatch({ type: "removeLogo", id: block.id, logoId: logo.id })}
          >
            ✕
          </button>
        </div>
      ))}
      <button
        type="button"
        className="photo-tile add"
        onDragOver={(e) => hasFiles(e) && e.preventDefault()}
        onDrop={async (e) => {
          e.preventDefault();
          add(await droppedPictures(e));
        }}
        onClick={async () => add(await chosenPictures(true))}
      >
        {block.logos.length === 0 ? "Drop a picture" : "+ Add photo"}
      </button>
    </div>
  );
}

const tones: { value: LogoTone | undefined; label: string }[] = [
  { value: undefined, label: "Original" },
  { value: "text", label: "Text" },
  { value: "white", label: "White" },
  { value: "gray", label: "Gray" },
  { value: "black", label: "Black" },
];

export function LogoGridEditor({ block, dispatch }: { block: LogoBlock; dispatch: (a: RollAction) => void }) {
  const { columns, slots } = logoGridEditorSlots(block);
  const grid = useRef<HTMLDivElement>(null);
  const [drag, setDrag] = useState<{ logoId: string; x: number; y: number; moved: boolean } | null>(null);
  const set = (patch: Record<string, unknown>, step?: boolean) =>
    dispatch({ type: "setLogoGrid", id: block.id, patch, ...(step ? { step: true } : {}) });
  const toned = block.tone !== undefined && block.tone !== "original";

  const dropTarget = (x: number, y: number): number | null => {
    let best: { index: number; d: number } | null = null;
    for (const el of grid.current?.querySelectorAll<HTMLElement>("[data-slot]") ?? []) {
      const r = el.getBoundingClientRect();
      const d = Math.hypot(r.left + r.width / 2 - x, r.top + r.height / 2 - y);
      if (!best || d < best.d) best = { index: Number(el.dataset.slot), d };
    }
    return best?.index ?? null;
  };
  const rowsShown = block.cells ? Math.ceil(block.cells / columns) : block.gridRows;
  const libraryBase = useLibraryBase();
  const [library, setLibrary] = useState(false);
  const firstEmpty = slots.find((s) => !s.logo)?.index ?? slots.length;

  return (
    <div className="logo-grid-editor">
      <div ref={grid} className="logo-grid" style={{ gridTemplateColumns: `repeat(${columns * 2}, minmax(0, 1fr))` }}>
        {slots.map((slot) => (
          <div
            key={slot.index}
            className="logo-slot"
            data-slot={slot.index}
            style={{ gridColumn: `${slot.track} / span 2`, gridRow: slot.row + 1 }}
          >
            <input
              className="ti caption"
              aria-label={`Text above slot ${slot.index + 1}`}
              placeholder="Text above"
              value={block.captions?.[slot.index] ?? ""}
              onChange={(e) => set({ captions: withCaption(block.captions, slot.index, e.target.value) })}
            />
            {slot.logo ? (
              <div
                className="logo-cell filled"
                title="Drag to rearrange · drop an image to replace"
                onPointerDown={(e) => {
                  e.currentTarget.setPointerCapture(e.pointerId);
                  setDrag({ logoId: slot.logo!.id, x: e.clientX, y: e.clientY, moved: false });
                }}
                onPointerMove={(e) =>
                  drag &&
                  !drag.moved &&
                  Math.hypot(e.clientX - drag.x, e.clientY - drag.y) > 5 &&
                  setDrag({ ...drag, moved: true })
                }
                onPointerUp={(e) => {
                  if (drag?.moved) {
                    const to = dropTarget(e.clientX, e.clientY);
                    if (to !== null && to !== slot.index)
                      dispatch({ type: "moveLogo", id: block.id, logoId: drag.logoId, to });
                  }
                  setDrag(null);
                }}
                onDragOver={(e) => hasFiles(e) && e.preventDefault()}
                onDrop={async (e) => {
                  e.preventDefault();
                  const [pic] = await droppedPictures(e);
                  if (pic) dispatch({ type: "replaceLogo", id: block.id, logoId: slot.logo!.id, logo: pic });
                }}
              >
                <Picture src={slot.logo.src} className="logo-img" />
                <button
                  type="button"
                  className="tile-x"
                  title="Remove"
                  onPointerDown={(e) => e.stopPropagation()}
                  onClick={() => dispatch({ type: "removeLogo", id: block.id, logoId: slot.logo!.id })}
                >
                  ✕
                </button>
              </div>
            ) : (
              <button
                type="button"
                className="logo-cell empty"
                title="Drop a logo image here, or click to choose"
                onDragOver={(e) => hasFiles(e) && e.preventDefault()}
                onDrop={async (e) => {
                  e.preventDefault();
                  const logos = await droppedPictures(e);
                  if (logos.length > 0) dispatch({ type: "addLogos", id: block.id, logos, at: slot.index });
                }}
                onClick={async () => {
                  const logos = await chosenPictures(true);
                  if (logos.length > 0) dispatch({ type: "addLogos", id: block.id, logos, at: slot.index });
                }}
              >
                Drag &amp; drop
              </button>
            )}
            <input
              className="ti caption"
              aria-label={`Text below slot ${slot.index + 1}`}
              placeholder="Text below"
              value={block.captionsBelow?.[slot.index] ?? ""}
              onChange={(e) => set({ captionsBelow: withCaption(block.captionsBelow, slot.index, e.target.value) })}
            />
          </div>
        ))}
      </div>
      {libraryBase && (
        <button type="button" className="chip" onClick={() => setLibrary(true)}>
          Logo library
        </button>
      )}
      {library && (
        <LogoLibraryDialog
          base={libraryBase}
          onClose={() => setLibrary(false)}
          onAdd={async (entry, bytes) => {
            const logo = await storeLibraryLogo(entry, bytes);
            dispatch({ type: "addLogos", id: block.id, logos: [{ ...logo, name: entry.name }], at: firstEmpty });
          }}
        />
      )}
      <LabeledField
        label="Color"
        hint="Every logo in the color of the names, in broadcast white or black, or Gray for a logo drawn in shades. Original keeps each logo's own colors."
      >
        <div className="segbar">
          {tones.map((t) => {
            const on = (block.tone === "original" ? undefined : block.tone) === t.value;
            return (
              <button
                key={t.label}
                type="button"
                className={on ? "seg-b on" : "seg-b"}
                aria-pressed={on}
                onClick={() => set({ tone: t.value }, true)}
              >
                {t.label}
              </button>
            );
          })}
        </div>
      </LabeledField>
      <LabeledField
        label="Remove backgrounds"
        hint="Takes out a plain background around each logo, like the white of a JPG."
      >
        <label className="check" title={toned ? "Text, White, Gray and Black always remove backgrounds" : undefined}>
          <input
            type="checkbox"
            checked={toned || block.keyBackground === true}
            disabled={toned}
            onChange={(e) => set({ keyBackground: e.target.checked || undefined }, true)}
          />{" "}
          Remove backgrounds
        </label>
      </LabeledField>
      <LabeledField
        label="Even sizes"
        hint="Every logo the same visual size, so a wide wordmark is not huge beside a square badge."
      >
        <label className="check">
          <input
            type="checkbox"
            checked={block.evenSizes === true}
            onChange={(e) => set({ evenSizes: e.target.checked || undefined }, true)}
          />{" "}
          Even sizes
        </label>
      </LabeledField>
      <div className="field-pair">
        <LabeledField label="Across" hint="Logos side by side.">
          <NumberField
            label="Across"
            value={columns}
            min={1}
            max={8}
            onChange={(v) => set({ columns: Math.max(1, Math.round(v)) })}
          />
        </LabeledField>
        <LabeledField label="Rows" hint="Rows of logo slots.">
          <NumberField
            label="Rows"
            value={rowsShown}
            min={1}
            max={12}
            onChange={(v) => set({ gridRows: Math.max(1, Math.round(v)) })}
          />
        </LabeledField>
      </div>
      <LabeledField label="Logo size" hint="Height of every logo.">
        <div className="with-readout">
          <input
            type="range"
            className="range"
            aria-label="Logo size"
            min={40}
            max={600}
            step={10}
            value={block.logoHeight}
            onChange={(e) => set({ logoHeight: Number(e.target.value) })}
          />
          <NumberField
            label="Logo size value"
            value={block.logoHeight}
            min={10}
            step={10}
            onChange={(v) => set({ logoHeight: Math.max(10, Number.isFinite(v) ? v : 100) })}
          />
        </div>
      </LabeledField>
      <div className="field-pair">
        <LabeledField label="Gap across">
          <NumberField
            label="Gap across"
            value={block.gapX}
            min={0}
            step={10}
            onChange={(v) => set({ gapX: Math.max(0, v) })}
          />
        </LabeledField>
        <LabeledField label="Gap down">
          <NumberField
            label="Gap down"
            value={block.gapY}
            min={0}
            step={10}
            onChange={(v) => set({ gapY: Math.max(0, v) })}
          />
        </LabeledField>
      </div>
    </div>
  );
}
