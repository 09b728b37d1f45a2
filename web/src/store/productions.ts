// Productions as the native host stores them: one file per production, saved,
// read, listed and deleted through the store commands, and exported to or
// imported from a file of the user's choice. Pictures live in the picture
// store while a production is open and travel inline in exported files.
import { cleanFileName } from "../model/fileNames";
import { invoke as hostInvoke } from "../shell/invoke";
import { nativeBridge } from "../shell/nativeBridge";
import { dialogs } from "../shell/services";
import { inlineRollPictures, storeInlinePictures } from "../render/pictures";
import { migrateRoll } from "../model/migrate";
import type { Roll } from "../model/roll";
import { parseProductionText } from "./productionCheck";

export const productionFileVersion = 3;

export interface Production {
  id: string;
  name: string;
  updatedAt: number;
  roll: Roll;
}

export interface ProductionSummary {
  id: string;
  name: string;
  updatedAt: number;
  blocks: number;
  credits: number;
  width: number;
  height: number;
}

// A summary as the native host lists it.
interface ProjectMeta extends Omit<ProductionSummary, "updatedAt"> {
  updated_at: number;
}

/** A file of the production folder that cannot be opened, as home lists it. */
export interface DamagedProduction {
  file: string;
  path: string;
  id: string;
  // The production's name where it could be read, else "".
  name: string;
  modifiedAt: number;
  problem: string;
  revisions: number;
}

interface DamagedMeta extends Omit<DamagedProduction, "modifiedAt"> {
  modified_at: number;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

// The shell's open and save dialogs; null when the user cancels.
export interface FileDialogs {
  open(options: { title: string; multiple: false; filters: FileFilter[] }): Promise<string | null>;
  save(options: { title: string; defaultPath: string; filters: FileFilter[] }): Promise<string | null>;
}

export interface ProductionStoreDeps {
  invoke: <T>(name: string, args?: Record<string, unknown>) => Promise<T>;
  readFile: (path: string) => Promise<Uint8Array>;
  writeBytes: (path: string, bytes: Uint8Array) => Promise<unknown>;
  dialogs: FileDialogs;
  // Inline data-URL pictures into the picture store, and back out for export.
  storeInlinePictures: (roll: Roll) => Promise<Roll>;
  inlineRollPictures: (roll: Roll) => Promise<Roll>;
}

const formerExtension = "brackwen";
const productionFilter: FileFilter = { name: "Orvane production", extensions: ["orvane"] };
const importFilter: FileFilter = { name: "Orvane production", extensions: ["orvane", formerExtension] };

const base36 = "0123456789abcdefghijklmnopqrstuvwxyz";

// Ids of productions and revisions: a random UUID where the web view offers
// one (secure contexts only), else a time-ordered random text.
export function newDocumentId(): string {
  const c = (globalThis as { crypto?: Crypto }).crypto;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  let tail = "";
  for (let i = 0; i < 8; i++) tail += base36[Math.floor(Math.random() * 36)];
  return `p_${Date.now().toString(36)}_${tail}`;
}

function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

// A production's JSON text as a record with a roll, else the refusal thrown:
// a damaged file's, or `refusal` for a file without a roll.
function productionRecord(text: string, refusal: string): Record<string, unknown> {
  const parsed = parseProductionText(text);
  if (!isRecord(parsed.roll)) throw new Error(refusal);
  return parsed;
}

function productionText(p: Production, roll: Roll = p.roll, indent?: number): string {
  return JSON.stringify(
    { version: productionFileVersion, id: p.id, name: p.name, updatedAt: p.updatedAt, roll },
    null,
    indent,
  );
}

// The file name without an extension of ours, else nothing.
function nameFromPath(path: string): string | null {
  const file = path.split(/[/\\]/).pop() ?? "";
  const dot = file.lastIndexOf(".");
  if (dot <= 0) return null;
  const ext = file.slice(dot + 1).toLowerCase();
  return ext === "orvane" || ext === formerExtension ? file.slice(0, dot) : null;
}

export function productionStore(deps: ProductionStoreDeps) {
  async function listProductions(): Promise<ProductionSummary[]> {
    const metas = await deps.invoke<ProjectMeta[]>("list_projects");
    return metas.map((m) => ({
      id: m.id,
      name: m.name,
      updatedAt: m.updated_at,
      blocks: m.blocks,
      credits: m.credits,
      width: m.width,
      height: m.height,
    }));
  }

  async function listDamagedProductions(): Promise<DamagedProduction[]> {
    const metas = await deps.invoke<DamagedMeta[]>("list_damaged_projects");
    return metas.map(({ modified_at, ...m }) => ({ ...m, modifiedAt: modified_at }));
  }

  // Moves a damaged file to the user's trash; its revisions stay.
  async function trashDamagedProduction(file: string): Promise<void> {
    await deps.invoke<null>("trash_damaged_project", { file });
  }

  // Answers the time the native host stamped.
  function saveProduction(p: Production): Promise<number> {
    return deps.invoke<number>("save_project", { id: p.id, json: productionText(p) });
  }

  async function readProduction(id: string): Promise<Production> {
    const parsed = productionRecord(await deps.invoke<string>("read_project", { id }), "Not a valid production file.");
    return {
      id: typeof parsed.id === "string" ? parsed.id : id,
      name: typeof parsed.name === "string" ? parsed.name : "Untitled",
      updatedAt: typeof parsed.updatedAt === "number" ? parsed.updatedAt : 0,
      roll: await deps.storeInlinePictures(migrateRoll(parsed.roll)),
    };
  }

  async function deleteProduction(id: string): Promise<void> {
    await deps.invoke<null>("delete_project", { id });
  }

  // Answers the path written, or null when the user cancels.
  async function exportProductionFile(p: Production): Promise<string | null> {
    const path = await deps.dialogs.save({
      title: "Export production to a file",
      defaultPath: `${cleanFileName(p.name, "credits")}.orvane`,
      filters: [productionFilter],
    });
    if (!path) return null;
    const roll = await deps.inlineRollPictures(p.roll);
    await deps.writeBytes(path, new TextEncoder().encode(productionText(p, roll, 2)));
    return path;
  }

  // Answers the name and roll to save as a new production, or null when the
  // user cancels; the file's own id and stamp are not used.
  async function importProductionFile(): Promise<{ name: string; roll: Roll } | null> {
    const path = await deps.dialogs.open({ title: "Import production file", multiple: false, filters: [importFilter] });
    if (!path) return null;
    const parsed = productionRecord(
      new TextDecoder("utf-8").decode(await deps.readFile(path)),
      "Not a valid Orvane production file.",
    );
    const name =
      typeof parsed.name === "string" && parsed.name !== "" ? parsed.name : (nameFromPath(path) ?? "Imported");
    return { name, roll: await deps.storeInlinePictures(migrateRoll(parsed.roll)) };
  }

  return {
    listProductions,
    listDamagedProductions,
    trashDamagedProduction,
    saveProduction,
    readProduction,
    deleteProduction,
    exportProductionFile,
    importProductionFile,
  };
}

// The shell's dialogs, asked for one file at a time.
const shellDialogs: FileDialogs = {
  open: async (options) => {
    const chosen = await dialogs.open(options);
    return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
  },
  save: (options) => dialogs.save(options),
};

export const defaultProductionDeps: ProductionStoreDeps = {
  invoke: hostInvoke,
  readFile: nativeBridge.readFile,
  writeBytes: nativeBridge.writeBytes,
  dialogs: shellDialogs,
  storeInlinePictures,
  inlineRollPictures,
};

export const {
  listProductions,
  listDamagedProductions,
  trashDamagedProduction,
  saveProduction,

  readProduction,
  deleteProduction,
  exportProductionFile,
  importProductionFile,
} = productionStore(defaultProductionDeps);
