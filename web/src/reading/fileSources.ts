// Where offered files come from: a drop on the window (folders walked, a
// Numbers package packed into one file), the open dialog, or a search of
// the computer for a source file last seen under a name and fingerprint.
import { nativeBridge } from "../shell/nativeBridge";
import { dialogs } from "../shell/services";
import { intakeExtensions, sha256Hex } from "./fileKind";
import type { IntakeFile } from "./intakeTypes";
import { storedZip, type ZipEntry } from "./workbook/storedZip";

const skippedNames = new Set(["__MACOSX", "Thumbs.db"]);
const skipped = (name: string) => name.startsWith(".") || skippedNames.has(name);

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name, undefined, { numeric: true });

function fileOf(entry: FileSystemFileEntry): Promise<File> {
  return new Promise((resolve, reject) => entry.file(resolve, reject));
}

async function children(dir: FileSystemDirectoryEntry): Promise<FileSystemEntry[]> {
  const reader = dir.createReader();
  const all: FileSystemEntry[] = [];
  for (;;) {
    const batch = await new Promise<FileSystemEntry[]>((resolve, reject) => reader.readEntries(resolve, reject));
    if (batch.length === 0) return all;
    all.push(...batch);
  }
}

/** Every file inside a package, depth first, with paths relative to it. */
async function packageEntries(dir: FileSystemDirectoryEntry, prefix = ""): Promise<ZipEntry[]> {
  const out: ZipEntry[] = [];
  for (const e of await children(dir)) {
    const path = `${prefix}${e.name}`;
    if (e.isDirectory) out.push(...(await packageEntries(e as FileSystemDirectoryEntry, `${path}/`)));
    else out.push({ path, bytes: new Uint8Array(await (await fileOf(e as FileSystemFileEntry)).arrayBuffer()) });
  }
  return out;
}

async function walk(entry: FileSystemEntry, into: File[]): Promise<void> {
  if (skipped(entry.name)) return;
  if (entry.isFile) {
    into.push(await fileOf(entry as FileSystemFileEntry));
  } else if (entry.isDirectory) {
    const dir = entry as FileSystemDirectoryEntry;
    if (/\.numbers$/i.test(entry.name)) {
      const zip = storedZip(await packageEntries(dir));
      into.push(new File([zip as Uint8Array<ArrayBuffer>], entry.name));
    } else {
      for (const child of await children(dir)) await walk(child, into);
    }
  }
}

/** The files of a drop, folders walked, sorted by name as people count ("call 2" before "call 10"). */
export async function droppedFiles(data: DataTransfer): Promise<File[]> {
  const items = [...data.items].filter((i) => i.kind === "file");
  const entries = items.map((i) => i.webkitGetAsEntry?.() ?? null);
  if (items.length > 0 && entries.every((e) => e !== null)) {
    try {
      const files: File[] = [];
      for (const e of entries) await walk(e!, files);
      return files.sort(byName);
    } catch {
      // Fall back to the plain list below.
    }
  }
  return [...data.files].filter((f) => !skipped(f.name)).sort(byName);
}

export function intakeFileFromFile(file: File): IntakeFile {
  return { name: file.name, modified: file.lastModified, bytes: async () => new Uint8Array(await file.arrayBuffer()) };
}

/** The bytes behind a read, or null when its file is not known. */
export async function bytesForRead(
  fileFor: (id: string) => IntakeFile | undefined,
  id: string,
): Promise<Uint8Array | null> {
  const file = fileFor(id);
  if (!file) return null;
  return typeof file.bytes === "function" ? file.bytes() : file.bytes;
}

const lastComponent = (path: string) => path.split("/").filter(Boolean).pop() ?? path;

export async function chooseIntakeFiles(): Promise<IntakeFile[] | null> {
  const picked = await dialogs.open({
    title: "Choose call sheets, crew lists or Wrapbook exports",
    multiple: true,
    filters: [{ name: "Call sheets and crew lists", extensions: [...intakeExtensions] }],
  });
  const paths = picked === null ? [] : Array.isArray(picked) ? picked : [picked];
  if (paths.length === 0) return null;
  return paths.map((path) => ({ name: lastComponent(path), bytes: () => nativeBridge.readFile(path) }));
}

export async function chooseFileBytes(name: string): Promise<Uint8Array | null> {
  const picked = await dialogs.open({ title: `Choose ${name}`, multiple: false });
  const path = Array.isArray(picked) ? picked[0] : picked;
  return path ? nativeBridge.readFile(path) : null;
}

export interface FileFinder {
  findNamedFiles(name: string): Promise<string[]>;
  readFile(path: string): Promise<Uint8Array>;
}

/** The first file of that name on the computer whose bytes have that fingerprint. */
export async function locateSourceFile(
  source: { name: string; hash: string },
  finder: FileFinder = nativeBridge,
): Promise<Uint8Array | null> {
  const paths = await finder.findNamedFiles(source.name).catch(() => [] as string[]);
  for (const path of paths) {
    const bytes = await finder.readFile(path).catch(() => null);
    if (bytes && (await sha256Hex(bytes)) === source.hash) return bytes;
  }
  return null;
}
