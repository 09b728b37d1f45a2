// Tags embedded in audio files: ID3v2 (MP3, and inside WAV and AIFF), RIFF and
// RF64 chunks (iXML, INFO, broadcast extension), AIFF chunks and MPEG-4
// metadata atoms. Only tags are read, never the audio. Every walk is bounded by
// the buffer and always moves forward: bad or hostile data ends a walk quietly.

export interface AudioTags {
  title?: string;
  composer?: string;
  publisher?: string;
  album?: string;
  albumArtist?: string;
  copyright?: string;
  isrc?: string;
  artist?: string;
  library?: string;
  /** Distinct texts, in the order found. */
  notes: string[];
}

export const audioExtensions: readonly string[] = ["wav", "wave", "bwf", "mp3", "aif", "aiff", "aifc", "m4a"];

// ---------------------------------------------------------------- bytes

function ascii(b: Uint8Array, at: number, length: number): string {
  let s = "";
  for (let i = at; i < at + length && i < b.length; i++) s += String.fromCharCode(b[i]);
  return s;
}

function latin1(b: Uint8Array): string {
  let s = "";
  for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode(...b.subarray(i, i + 8192));
  return s;
}

const be32 = (b: Uint8Array, at: number) => b[at] * 0x1000000 + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
const le32 = (b: Uint8Array, at: number) => b[at + 3] * 0x1000000 + ((b[at + 2] << 16) | (b[at + 1] << 8) | b[at]);
const be24 = (b: Uint8Array, at: number) => (b[at] << 16) | (b[at + 1] << 8) | b[at + 2];
const synchsafe = (b: Uint8Array, at: number) =>
  ((b[at] & 0x7f) << 21) | ((b[at + 1] & 0x7f) << 14) | ((b[at + 2] & 0x7f) << 7) | (b[at + 3] & 0x7f);

const utf8 = new TextDecoder("utf-8");
const utf16le = new TextDecoder("utf-16le", { ignoreBOM: true });
const utf16be = new TextDecoder("utf-16be", { ignoreBOM: true });

/** A tag text: trailing NULs dropped, inner NULs (multiple values) as " / ", spaces collapsed. */
export function tagText(text: string): string {
  return text.replace(/\0+$/, "").replace(/\0+/g, " / ").replace(/\s+/g, " ").trim();
}

function startsWith(b: Uint8Array, text: string, at = 0): boolean {
  return ascii(b, at, text.length) === text;
}

// ---------------------------------------------------------------- file kind

/** Whether a file is audio, by its first bytes and then by its name. */
export function isAudioFile(name: string, bytes: Uint8Array): boolean {
  const ext = /\.([a-z0-9]+)$/i.exec(name)?.[1]?.toLowerCase() ?? "";
  if ((startsWith(bytes, "RIFF") || startsWith(bytes, "RF64")) && startsWith(bytes, "WAVE", 8)) return true;
  if (startsWith(bytes, "FORM") && (startsWith(bytes, "AIFF", 8) || startsWith(bytes, "AIFC", 8))) return true;
  if (startsWith(bytes, "ID3")) return true;
  if (bytes.length >= 2 && bytes[0] === 0xff && (bytes[1] & 0xe0) === 0xe0 && ext === "mp3") return true;
  if (startsWith(bytes, "ftyp", 4)) return ext === "m4a";
  return audioExtensions.includes(ext) && bytes.length > 0 && !startsWith(bytes, "%P");
}

// ---------------------------------------------------------------- ID3v2

const id3v2Names: Readonly<Record<string, string>> = {
  TT2: "TIT2",
  TP1: "TPE1",
  TCM: "TCOM",
  TPB: "TPUB",
  TAL: "TALB",
  TP2: "TPE2",
  TCR: "TCOP",
  TRC: "TSRC",
  TT1: "TIT1",
  TT3: "TIT3",
  COM: "COMM",
  TXX: "TXXX",
};

/** Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00. */
function resynchronise(b: Uint8Array): Uint8Array {
  let pairs = 0;
  for (let i = 0; i + 1 < b.length; i++) if (b[i] === 0xff && b[i + 1] === 0) pairs++;
  if (pairs === 0) return b;
  const out = new Uint8Array(b.length - pairs);
  let o = 0;
  for (let i = 0; i < b.length; i++) {
    out[o++] = b[i];
    if (b[i] === 0xff && b[i + 1] === 0) i++;
  }
  return out;
}

/** Text in one of the four ID3 encodings. */
function decodeText(encoding: number, b: Uint8Array): string {
  if (encoding === 0) return latin1(b);
  if (encoding === 3) return utf8.decode(b);
  if (encoding === 1 || encoding === 2) {
    let little = encoding === 1;
    let body = b;
    if (b.length >= 2 && b[0] === 0xff && b[1] === 0xfe) [little, body] = [true, b.subarray(2)];
    else if (b.length >= 2 && b[0] === 0xfe && b[1] === 0xff) [little, body] = [false, b.subarray(2)];
    body = body.subarray(0, body.length & ~1);
    return (little ? utf16le : utf16be).decode(body);
  }
  return "";
}

/** Where a NUL-ended text starting at `from` ends, and where the next begins. */
function nulEnd(encoding: number, b: Uint8Array, from: number): [end: number, next: number] {
  if (encoding === 1 || encoding === 2) {
    for (let i = from; i + 1 < b.length; i += 2) if (b[i] === 0 && b[i + 1] === 0) return [i, i + 2];
    return [b.length, b.length];
  }
  const i = b.indexOf(0, from);
  return i < 0 ? [b.length, b.length] : [i, i + 1];
}

/** A frame's body with its version's extra header bytes taken off, or null when it
 * cannot be read without more machinery (compressed or encrypted frames). */
function frameBody(version: number, flags: number, tagUnsynchronised: boolean, body: Uint8Array): Uint8Array | null {
  let skip = 0;
  if (version === 4) {
    if (flags & 0x0c) return null; // compression, encryption
    if (flags & 0x40) skip += 1; // group identity
    if (flags & 0x01) skip += 4; // data length indicator
    const b = body.subarray(Math.min(skip, body.length));
    return flags & 0x02 || tagUnsynchronised ? resynchronise(b) : b;
  }
  if (version === 3) {
    if (flags & 0xc0) return null; // compression, encryption
    if (flags & 0x20) skip += 1; // group identity
  }
  return body.subarray(Math.min(skip, body.length));
}

function frameText(id: string, b: Uint8Array): string | null {
  if (b.length === 0) return null;
  const enc = b[0];
  if (id === "COMM") {
    if (b.length < 4) return null;
    const [, next] = nulEnd(enc, b, 4);
    return decodeText(enc, b.subarray(next));
  }
  if (id === "TXXX") {
    const [end, next] = nulEnd(enc, b, 1);
    if (next > b.length || end === b.length) return decodeText(enc, b.subarray(1));
    const description = tagText(decodeText(enc, b.subarray(1, end)));
    const value = decodeText(enc, b.subarray(next));
    return description ? `${description}=${value}` : value;
  }
  return id.startsWith("T") ? decodeText(enc, b.subarray(1)) : null;
}

/** The text frames of an ID3v2 tag (versions 2.2 to 2.4), by frame id. */
export function readId3Frames(bytes: Uint8Array): Map<string, string[]> {
  const frames = new Map<string, string[]>();
  if (bytes.length < 10 || !startsWith(bytes, "ID3")) return frames;
  const version = bytes[3];
  if (version < 2 || version > 4) return frames;
  const flags = bytes[5];
  const unsynchronised = (flags & 0x80) !== 0;
  if (version === 2 && flags & 0x40) return frames; // a compressed 2.2 tag has no defined scheme
  let tag = bytes.subarray(10, Math.min(bytes.length, 10 + synchsafe(bytes, 6)));
  // Before 2.4 the whole tag is unsynchronised; in 2.4 each frame is.
  if (unsynchronised && version < 4) tag = resynchronise(tag);
  let at = 0;
  if (version >= 3 && flags & 0x40 && tag.length >= 4) at = version === 4 ? synchsafe(tag, 0) : 4 + be32(tag, 0);
  const header = version === 2 ? 6 : 10;
  const idLength = version === 2 ? 3 : 4;
  while (at + header <= tag.length) {
    const id = ascii(tag, at, idLength);
    if (!/^[A-Z0-9]{3,4}$/.test(id)) break;
    const size = version === 2 ? be24(tag, at + 3) : version === 4 ? synchsafe(tag, at + 4) : be32(tag, at + 4);
    const frameFlags = version === 2 ? 0 : tag[at + 9];
    const start = at + header;
    at = start + size;
    if (size === 0) continue;
    const body = frameBody(
      version,
      frameFlags,
      unsynchronised,
      tag.subarray(start, Math.min(tag.length, start + size)),
    );
    if (!body) continue;
    const name = version === 2 ? (id3v2Names[id] ?? id) : id;
    const raw = frameText(name, body);
    const text = raw === null ? "" : tagText(raw);
    if (!text) continue;
    const list = frames.get(name);
    if (list) list.push(text);
    else frames.set(name, [text]);
  }
  return frames;
}

// ---------------------------------------------------------------- IFF chunks

export interface IffChunk {
  id: string;
  body: Uint8Array;
}

/** The chunks of a RIFF/RF64 (little-endian) or IFF (big-endian) body. A size of
 * all ones runs to the end, unless an RF64 ds64 chunk gave the data chunk's size. */
export function iffChunks(bytes: Uint8Array, littleEndian: boolean, start = 12, end = bytes.length): IffChunk[] {
  const chunks: IffChunk[] = [];
  const stop = Math.min(end, bytes.length);
  const u32 = littleEndian ? le32 : be32;
  let dataSize: number | undefined;
  let at = Math.max(0, start);
  while (at + 8 <= stop) {
    const id = ascii(bytes, at, 4);
    let size = u32(bytes, at + 4);
    if (size === 0xffffffff) size = id === "data" && dataSize !== undefined ? dataSize : stop - at - 8;
    const body = bytes.subarray(at + 8, Math.min(stop, at + 8 + size));
    if (id === "ds64" && body.length >= 16) dataSize = le32(body, 8) + le32(body, 12) * 0x100000000;
    chunks.push({ id, body });
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// ---------------------------------------------------------------- MPEG-4

// Deeper nesting of containers than this is no real file.
const maxAtomDepth = 12;

/** The metadata items of an MPEG-4 file, by lower-cased item name. */
export function readMp4Tags(bytes: Uint8Array): Map<string, string> {
  const items = new Map<string, string>();
  const item = (type: string, from: number, to: number) => {
    let name = type;
    for (const child of atoms(bytes, from, to)) {
      if (child.type === "name") name = utf8.decode(bytes.subarray(Math.min(child.body + 4, child.end), child.end));
      else if (child.type === "data") {
        const text = tagText(utf8.decode(bytes.subarray(Math.min(child.body + 8, child.end), child.end)));
        const key = name.toLowerCase();
        if (text && !items.has(key)) items.set(key, text);
      }
    }
  };
  const walk = (from: number, to: number, depth: number, inList: boolean) => {
    if (depth > maxAtomDepth) return;
    for (const atom of atoms(bytes, from, to)) {
      if (inList) item(atom.type, atom.body, atom.end);
      else if (atom.type === "moov" || atom.type === "udta" || atom.type === "ilst")
        walk(atom.body, atom.end, depth + 1, atom.type === "ilst");
      else if (atom.type === "meta") walk(atom.body + 4, atom.end, depth + 1, false);
    }
  };
  walk(0, bytes.length, 0, false);
  return items;
}

interface Atom {
  type: string;
  /** Where the body begins and the atom ends, within the buffer. */
  body: number;
  end: number;
}

function atoms(b: Uint8Array, from: number, to: number): Atom[] {
  const list: Atom[] = [];
  const stop = Math.min(to, b.length);
  let at = from;
  while (at + 8 <= stop) {
    let size = be32(b, at);
    let header = 8;
    if (size === 1) {
      if (at + 16 > stop) break;
      size = be32(b, at + 8) * 0x100000000 + be32(b, at + 12);
      header = 16;
    } else if (size === 0) size = stop - at;
    if (size < header) break;
    list.push({ type: latin1(b.subarray(at + 4, at + 8)), body: at + header, end: Math.min(stop, at + size) });
    at += size;
  }
  return list;
}

// ---------------------------------------------------------------- all formats

type TagField = Exclude<keyof AudioTags, "notes">;

class TagsBuilder {
  readonly tags: AudioTags = { notes: [] };
  set(field: TagField, value: string | undefined) {
    const text = value === undefined ? "" : tagText(value);
    if (text && this.tags[field] === undefined) this.tags[field] = text;
  }
  note(value: string | undefined) {
    const text = value === undefined ? "" : tagText(value);
    if (text && !this.tags.notes.includes(text)) this.tags.notes.push(text);
  }
}

function addId3(t: TagsBuilder, frames: Map<string, string[]>) {
  const first = (id: string) => frames.get(id)?.[0];
  t.set("title", first("TIT2"));
  t.set("composer", first("TCOM"));
  t.set("publisher", first("TPUB"));
  t.set("album", first("TALB"));
  t.set("albumArtist", first("TPE2"));
  t.set("copyright", first("TCOP"));
  t.set("isrc", first("TSRC"));
  t.set("artist", frames.get("TPE1")?.join(" / "));
  for (const id of ["TIT1", "TIT3", "TOWN", "COMM", "TXXX"]) for (const text of frames.get(id) ?? []) t.note(text);
}

const xmlEntities: Readonly<Record<string, string>> = { amp: "&", lt: "<", gt: ">", apos: "'", quot: '"' };

/** The elements of an iXML document: first text per lower-cased element name. */
export function readIxml(xml: string): Map<string, string> {
  const fields = new Map<string, string>();
  for (const m of xml.matchAll(/<([A-Za-z_]+)>([^<]*)<\/\1>/g)) {
    const name = m[1].toLowerCase();
    if (fields.has(name)) continue;
    const text = tagText(m[2].replace(/&(amp|lt|gt|apos|quot);/g, (_, e: string) => xmlEntities[e]));
    if (text) fields.set(name, text);
  }
  return fields;
}

function addWave(t: TagsBuilder, bytes: Uint8Array) {
  const chunks = iffChunks(bytes, true);
  for (const c of chunks) {
    if (c.id !== "iXML") continue;
    const x = readIxml(utf8.decode(c.body));
    t.set("title", x.get("songtitle") ?? x.get("tracktitle"));
    t.set("composer", x.get("composer"));
    t.set("publisher", x.get("musicpublisher") ?? x.get("publisher"));
    t.set("isrc", x.get("isrcid") ?? x.get("isrc"));
    t.set("artist", x.get("artist"));
    t.set("library", x.get("library"));
    t.set("album", x.get("cdtitle"));
    t.note(x.get("notes"));
  }
  for (const c of chunks) if (c.id === "ID3 " || c.id === "id3 ") addId3(t, readId3Frames(c.body));
  for (const c of chunks) {
    if (c.id === "LIST" && startsWith(c.body, "INFO")) {
      for (const s of iffChunks(c.body, true, 4)) {
        const text = latin1(s.body);
        if (s.id === "INAM") t.set("title", text);
        else if (s.id === "IART") t.set("artist", text);
        else if (s.id === "ICOP") t.set("copyright", text);
        else if (s.id === "IPRD") t.set("album", text);
        else if (s.id === "ICMT" || s.id === "ISBJ") t.note(text);
      }
    } else if (c.id === "bext") t.note(latin1(c.body.subarray(0, 256)));
  }
}

function addAiff(t: TagsBuilder, bytes: Uint8Array) {
  for (const c of iffChunks(bytes, false)) {
    if (c.id === "ID3 " || c.id === "id3 ") addId3(t, readId3Frames(c.body));
    else if (c.id === "NAME") t.set("title", latin1(c.body));
    else if (c.id === "AUTH") t.set("artist", latin1(c.body));
    else if (c.id === "(c) ") t.set("copyright", latin1(c.body));
    else if (c.id === "ANNO") t.note(latin1(c.body));
  }
}

function addMp4(t: TagsBuilder, bytes: Uint8Array) {
  const items = readMp4Tags(bytes);
  t.set("title", items.get("\u00a9nam"));
  t.set("artist", items.get("\u00a9art"));
  t.set("composer", items.get("\u00a9wrt"));
  t.set("album", items.get("\u00a9alb"));
  t.set("albumArtist", items.get("aart"));
  t.set("copyright", items.get("cprt"));
  t.set("isrc", items.get("isrc"));
  t.set("publisher", items.get("publisher") ?? items.get("label"));
  t.note(items.get("\u00a9cmt"));
}

/** The tags of an audio file of any of the known formats; nothing for others. */
export function readAudioTags(bytes: Uint8Array): AudioTags {
  const t = new TagsBuilder();
  if (startsWith(bytes, "ID3")) addId3(t, readId3Frames(bytes));
  else if ((startsWith(bytes, "RIFF") || startsWith(bytes, "RF64")) && startsWith(bytes, "WAVE", 8)) addWave(t, bytes);
  else if (startsWith(bytes, "FORM")) addAiff(t, bytes);
  else if (startsWith(bytes, "ftyp", 4)) addMp4(t, bytes);
  return t.tags;
}
