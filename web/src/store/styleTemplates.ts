// Saved looks over the shell's commands: the built-ins and the stored templates,
// saving and deleting them, and style files exchanged through the file dialogs.
import {
  builtinTemplateIds,
  builtinTemplates,
  newStyleTemplateId,
  notATemplate,
  parseStyleTemplate,
  storedTemplate,
  type StyleTemplate,
} from "../edit/styleTemplates";
import { invoke as hostInvoke } from "../shell/invoke";
import { nativeBridge } from "../shell/nativeBridge";
import { dialogs, type OpenOptions, type SaveOptions } from "../shell/services";

export const styleFileExtension = "orvanestyle";
export const formerStyleFileExtension = "brackwenstyle";

export interface StyleStoreDeps {
  invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
  openDialog: (options: OpenOptions) => Promise<string | string[] | null>;
  saveDialog: (options: SaveOptions) => Promise<string | null>;
  readFile: (path: string) => Promise<Uint8Array>;
  writeFile: (path: string, bytes: Uint8Array) => Promise<unknown>;
}

function fileText(template: StyleTemplate): string {
  return JSON.stringify(storedTemplate(template), null, 2);
}

export function styleTemplateStore(deps: StyleStoreDeps) {
  async function listStyleTemplates(): Promise<StyleTemplate[]> {
    const out = builtinTemplates();
    let texts: string[];
    try {
      texts = await deps.invoke<string[]>("list_style_templates");
    } catch {
      return out;
    }
    for (const text of texts) {
      let value: unknown;
      try {
        value = JSON.parse(text);
      } catch {
        continue;
      }
      const parsed = parseStyleTemplate(value);
      if (!parsed.ok || builtinTemplateIds.has(parsed.template.id)) continue;
      out.push({ ...parsed.template, builtin: false });
    }
    return out;
  }

  async function saveStyleTemplate(template: StyleTemplate): Promise<StyleTemplate> {
    const json = JSON.stringify(storedTemplate(template));
    const updatedAt = await deps.invoke<number>("save_style_template", { id: template.id, json });
    return { ...template, builtin: false, updatedAt };
  }

  async function deleteStyleTemplate(id: string): Promise<void> {
    await deps.invoke<null>("delete_style_template", { id });
  }

  /** The path written, or null when the user cancels. */
  async function exportStyleFile(template: StyleTemplate): Promise<string | null> {
    const path = await deps.saveDialog({
      title: "Export style to file",
      defaultPath: `${template.name || "style"}.${styleFileExtension}`,
      filters: [{ name: "Orvane style", extensions: [styleFileExtension] }],
    });
    if (!path) return null;
    await deps.writeFile(path, new TextEncoder().encode(fileText(template)));
    return path;
  }

  /** The file's template under a new id, or null when the user cancels. */
  async function importStyleFile(): Promise<StyleTemplate | null> {
    const chosen = await deps.openDialog({
      title: "Import style file",
      multiple: false,
      filters: [{ name: "Orvane style", extensions: [styleFileExtension, formerStyleFileExtension] }],
    });
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (!path) return null;
    const bytes = await deps.readFile(path);
    let value: unknown;
    try {
      value = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    } catch {
      throw new Error(notATemplate);
    }
    const parsed = parseStyleTemplate(value);
    if (!parsed.ok) throw new Error(parsed.error);
    return { ...parsed.template, id: newStyleTemplateId(), builtin: false };
  }

  return { listStyleTemplates, saveStyleTemplate, deleteStyleTemplate, exportStyleFile, importStyleFile };
}

export type StyleTemplateStore = ReturnType<typeof styleTemplateStore>;

export const styleTemplates: StyleTemplateStore = styleTemplateStore({
  invoke: hostInvoke,
  openDialog: dialogs.open,
  saveDialog: dialogs.save,
  readFile: nativeBridge.readFile,
  writeFile: nativeBridge.writeBytes,
});
