// A workbook's ZIP package unpacked once, here, and handed to the spreadsheet
// library as it is: the library never reads the headers itself, so no header
// can say one thing to the limit and another to the library. The central
// directory and each local header must agree on name, method and sizes, the
// two entry counts must agree, the declared sizes count against the limit
// before anything is inflated, and the bytes that really come out are counted
// as they stream, stopping at the first one more than the part declared.
import { ReadRefusal } from "../readRefusal";

export interface ZipLimits {
  /** All parts together, unpacked. */
  unpacked: number;
  parts: number;
  /** A tighter limit for some parts (by lower-case name), with the text a part past it gets. */
  part?: (name: string) => { bytes: number; text: string } | undefined;
}

export interface ZipTexts {
  damaged: string;
  unpacksTooLarge: string;
  password: string;
}

export interface ZipPart {
  /** As the local header spells it, a character per byte, like the library. */
  name: string;
  data: Uint8Array;
}

interface Entry {
  name: string;
  method: number;
  start: number;
  compressed: number;
  size: number;
}

const sig = { end: 0x06054b50, central: 0x02014b50, local: 0x04034b50, descriptor: 0x08074b50 };

class Broken extends Error {}

function latin1(bytes: Uint8Array): string {
  let s = "";
  for (const b of bytes) s += String.fromCharCode(b);
  return s;
}

/** The last end record, found the way the library finds it: searching back from the very end. */
function endRecord(bytes: Uint8Array, view: DataView): number {
  for (let i = bytes.length - 22; i >= 0; i--) if (view.getUint32(i, true) === sig.end) return i;
  throw new Broken("no end of central directory record");
}

/** Sizes from a ZIP64 extra field; the library reads both eight-byte values whatever the field's length says. */
function zip64Sizes(view: DataView, from: number, to: number): { size?: number; compressed?: number } {
  const out: { size?: number; compressed?: number } = {};
  for (let at = from; at + 4 <= to;) {
    const type = view.getUint16(at, true);
    const length = view.getUint16(at + 2, true);
    if (at + 4 + length > to) throw new Broken("an extra field runs past its header");
    if (type === 0x0001) {
      if (length !== 16) throw new Broken("a ZIP64 field of an unexpected length");
      const size = view.getUint32(at + 4, true) + view.getUint32(at + 8, true) * 2 ** 32;
      const compressed = view.getUint32(at + 12, true) + view.getUint32(at + 16, true) * 2 ** 32;
      if (size) out.size = size;
      if (compressed) out.compressed = compressed;
    }
    at += 4 + length;
  }
  return out;
}

function readEntries(bytes: Uint8Array, limits: ZipLimits, texts: ZipTexts): Entry[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = endRecord(bytes, view);
  const onDisk = view.getUint16(end + 8, true);
  const inAll = view.getUint16(end + 10, true);
  if (view.getUint16(end + 4, true) !== 0 || view.getUint16(end + 6, true) !== 0)
    throw new Broken("a multi-disk archive");
  if (onDisk !== inAll) throw new Broken(`the end record counts ${onDisk} entries on this disk and ${inAll} in all`);
  if (onDisk > limits.parts) throw new ReadRefusal(texts.unpacksTooLarge, `${onDisk} parts`);
  const directory = view.getUint32(end + 16, true);
  if (directory + view.getUint32(end + 12, true) > end)
    throw new Broken("the central directory runs past its end record");

  const entries: Entry[] = [];
  let declared = 0;
  for (let n = 0, at = directory; n < onDisk; n++) {
    if (at + 46 > end || view.getUint32(at, true) !== sig.central)
      throw new Broken(`central directory entry ${n} is missing`);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const next = at + 46 + nameLength + extraLength + view.getUint16(at + 32, true);
    if (next > end) throw new Broken(`central directory entry ${n} runs past the directory`);
    const name = latin1(bytes.subarray(at + 46, at + 46 + nameLength));
    const central = zip64Sizes(view, at + 46 + nameLength, at + 46 + nameLength + extraLength);
    const entry = localEntry(
      bytes,
      view,
      view.getUint32(at + 42, true),
      directory,
      {
        name,
        method: view.getUint16(at + 10, true),
        compressed: central.compressed ?? view.getUint32(at + 20, true),
        size: central.size ?? view.getUint32(at + 24, true),
        zip64: central,
      },
      texts,
    );
    declared += entry.size;
    if (declared > limits.unpacked) throw new ReadRefusal(texts.unpacksTooLarge, `the parts declare ${declared} bytes`);
    const tighter = limits.part?.(name.toLowerCase());
    if (tighter && entry.size > tighter.bytes)
      throw new ReadRefusal(tighter.text, `${name} declares ${entry.size} bytes`);
    entries.push(entry);
    at = next;
  }
  return entries;
}

interface CentralSays {
  name: string;
  method: number;
  compressed: number;
  size: number;
  zip64: { size?: number; compressed?: number };
}

function localEntry(
  bytes: Uint8Array,
  view: DataView,
  at: number,
  limit: number,
  cd: CentralSays,
  texts: ZipTexts,
): Entry {
  const what = (why: string) => new Broken(`${cd.name}: ${why}`);
  if (at + 30 > limit || view.getUint32(at, true) !== sig.local) throw what("its local header is missing");
  const flags = view.getUint16(at + 6, true);
  if (flags & 0x2041) throw new ReadRefusal(texts.password, `${cd.name} is encrypted`);
  const method = view.getUint16(at + 8, true);
  const nameLength = view.getUint16(at + 26, true);
  const extraLength = view.getUint16(at + 28, true);
  const start = at + 30 + nameLength + extraLength;
  if (start > limit) throw what("its local header runs into the central directory");
  if (latin1(bytes.subarray(at + 30, at + 30 + nameLength)) !== cd.name)
    throw what("the local header names another part");
  if (method !== cd.method) throw what(`the central directory says method ${cd.method}, the local header ${method}`);
  if (method !== 0 && method !== 8) throw what(`compression method ${method}`);
  let compressed = view.getUint32(at + 18, true);
  let size = view.getUint32(at + 22, true);
  if (extraLength) {
    // The library lets the local ZIP64 field, then the central one, override the local sizes.
    const local = zip64Sizes(view, at + 30 + nameLength, start);
    compressed = cd.zip64.compressed ?? local.compressed ?? compressed;
    size = cd.zip64.size ?? local.size ?? size;
  }
  const sizesLater = flags & 0x0008 && method === 8 && compressed === 0 && size === 0;
  if (!sizesLater && (compressed !== cd.compressed || size !== cd.size)) {
    throw what(
      `the central directory says ${cd.compressed} → ${cd.size} bytes, the local header ${compressed} → ${size}`,
    );
  }
  if (method === 0 && cd.compressed !== cd.size) throw what("a stored part whose two sizes differ");
  if (start + cd.compressed > limit) throw what("its data runs into the central directory");
  if (flags & 0x0008) checkDescriptor(view, start + cd.compressed, limit, cd);
  return { name: cd.name, method, start, compressed: cd.compressed, size: cd.size };
}

/** The sizes after the data must be the directory's too, as the library compares them. */
function checkDescriptor(view: DataView, at: number, limit: number, cd: CentralSays): void {
  if (at + 12 <= limit && view.getUint32(at, true) === sig.descriptor) at += 4;
  if (at + 12 > limit) throw new Broken(`${cd.name}: its data descriptor is missing`);
  const compressed = view.getUint32(at + 4, true);
  const size = view.getUint32(at + 8, true);
  if (compressed !== cd.compressed || size !== cd.size) {
    throw new Broken(`${cd.name}: the data descriptor says ${compressed} → ${size} bytes`);
  }
}

/** Inflates one part, failing at the first byte past what it declared. */
async function inflate(data: Uint8Array, declared: number, name: string): Promise<Uint8Array> {
  const stream = new Blob([data as Uint8Array<ArrayBuffer>])
    .stream()
    .pipeThrough(new DecompressionStream("deflate-raw"));
  const reader = stream.getReader();
  const out = new Uint8Array(declared);
  let filled = 0;
  try {
    for (;;) {
      let chunk: ReadableStreamReadResult<Uint8Array>;
      try {
        chunk = await reader.read();
      } catch (e) {
        throw new Broken(`${name}: ${e instanceof Error ? e.message : String(e)}`);
      }
      if (chunk.done) break;
      if (filled + chunk.value.length > declared)
        throw new Broken(`${name} unpacks to more than the ${declared} bytes it declares`);
      out.set(chunk.value, filled);
      filled += chunk.value.length;
    }
  } finally {
    reader.cancel().catch(() => {});
  }
  if (filled !== declared) throw new Broken(`${name} unpacks to ${filled} bytes, not the ${declared} it declares`);
  return out;
}

/** Every part of the package, in the directory's order; a refusal in the given texts otherwise. */
export async function unpackZip(bytes: Uint8Array, limits: ZipLimits, texts: ZipTexts): Promise<ZipPart[]> {
  try {
    const entries = readEntries(bytes, limits, texts);
    const parts: ZipPart[] = [];
    for (const e of entries) {
      const raw = bytes.subarray(e.start, e.start + e.compressed);
      parts.push({ name: e.name, data: e.method === 0 ? raw.slice() : await inflate(raw, e.size, e.name) });
    }
    return parts;
  } catch (e) {
    if (e instanceof Broken) throw new ReadRefusal(texts.damaged, e.message);
    throw e;
  }
}
