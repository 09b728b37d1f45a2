// Small audio files written byte by byte, for the tag-reading tests and the tags
// benchmark: ID3v2 tags, RIFF/RF64 and AIFF chunks, and MPEG-4 atom trees.

export type Bytes = Uint8Array;

export function concat(...parts: (Bytes | number[] | string)[]): Bytes {
  const arrays = parts.map((p) =>
    typeof p === "string" ? latin1(p) : p instanceof Uint8Array ? p : Uint8Array.from(p),
  );
  const out = new Uint8Array(arrays.reduce((n, a) => n + a.length, 0));
  let at = 0;
  for (const a of arrays) {
    out.set(a, at);
    at += a.length;
  }
  return out;
}

export function latin1(text: string): Bytes {
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
}

export function utf8(text: string): Bytes {
  return new TextEncoder().encode(text);
}

export function utf16(text: string, little = true, bom = true): Bytes {
  const out = new Uint8Array(text.length * 2 + (bom ? 2 : 0));
  let at = 0;
  if (bom) {
    out.set(little ? [0xff, 0xfe] : [0xfe, 0xff]);
    at = 2;
  }
  for (let i = 0; i < text.length; i++, at += 2) {
    const c = text.charCodeAt(i);
    out[at] = little ? c & 0xff : c >> 8;
    out[at + 1] = little ? c >> 8 : c & 0xff;
  }
  return out;
}

export const be32 = (n: number) => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];
export const le32 = (n: number) => be32(n).reverse();
export const synchsafe = (n: number) => [(n >> 21) & 0x7f, (n >> 14) & 0x7f, (n >> 7) & 0x7f, n & 0x7f];

/** Inserts a 0x00 after every 0xFF, as an unsynchronised tag stores it. */
export function unsynchronise(b: Bytes): Bytes {
  const out: number[] = [];
  for (const x of b) {
    out.push(x);
    if (x === 0xff) out.push(0);
  }
  return Uint8Array.from(out);
}

export interface Id3Frame {
  id: string;
  body: Bytes;
  /** The second flags byte (format flags) of a 2.3 or 2.4 frame header. */
  flags?: number;
}

/** A text frame body: encoding byte, then the text in that encoding. */
export function textBody(text: string, encoding: 0 | 1 | 2 | 3 = 0): Bytes {
  const enc =
    encoding === 0
      ? latin1(text)
      : encoding === 1
        ? utf16(text)
        : encoding === 2
          ? utf16(text, false, false)
          : utf8(text);
  return concat([encoding], enc);
}

/** An ID3v2 tag of the given version; `unsync` sets the header flag and stores
 * the frames (2.4) or the whole tag (2.2, 2.3) unsynchronised. */
export function id3(
  version: 2 | 3 | 4,
  frames: Id3Frame[],
  opts: { unsync?: boolean; extended?: boolean } = {},
): Bytes {
  const framed = frames.map((f) => {
    const body = version === 4 && opts.unsync ? unsynchronise(f.body) : f.body;
    if (version === 2) return concat(f.id, [body.length >> 16, (body.length >> 8) & 0xff, body.length & 0xff], body);
    const size = version === 4 ? synchsafe(body.length) : be32(body.length);
    return concat(f.id, size, [0, f.flags ?? 0], body);
  });
  let tag = concat(...framed);
  if (opts.extended) {
    const ext = version === 4 ? concat(synchsafe(6), [1, 0]) : concat(be32(6), [0, 0, 0, 0, 0, 0]);
    tag = concat(ext, tag);
  }
  if (opts.unsync && version < 4) tag = unsynchronise(tag);
  const flags = (opts.unsync ? 0x80 : 0) | (opts.extended ? 0x40 : 0);
  return concat("ID3", [version, 0, flags], synchsafe(tag.length), tag);
}

export function chunk(id: string, body: Bytes, littleEndian = true): Bytes {
  const pad = body.length & 1 ? [0] : [];
  return concat(id, littleEndian ? le32(body.length) : be32(body.length), body, pad);
}

export function wave(chunks: Bytes[]): Bytes {
  const body = concat("WAVE", ...chunks);
  return concat("RIFF", le32(body.length), body);
}

/** An RF64 file: a ds64 chunk giving the audio size, then chunks where the data
 * chunk's own size field is all ones. */
export function rf64(before: Bytes[], audio: Bytes, after: Bytes[]): Bytes {
  const ds64 = chunk("ds64", concat(le32(0), le32(0), le32(audio.length), le32(0), le32(0), le32(0), le32(0)));
  const data = concat("data", [0xff, 0xff, 0xff, 0xff], audio, audio.length & 1 ? [0] : []);
  return concat("RF64", [0xff, 0xff, 0xff, 0xff], "WAVE", ds64, ...before, data, ...after);
}

export function aiff(chunks: Bytes[]): Bytes {
  const body = concat("AIFF", ...chunks);
  return concat("FORM", be32(body.length), body);
}

export function atom(type: string, ...children: (Bytes | number[] | string)[]): Bytes {
  const body = concat(...children);
  return concat(be32(body.length + 8), type, body);
}

/** An MPEG-4 metadata item holding one UTF-8 text. */
export function mp4Item(type: string, text: string): Bytes {
  return atom(type, atom("data", be32(1), be32(0), utf8(text)));
}

/** A free-form ("----") item with its own name. */
export function mp4FreeItem(name: string, text: string): Bytes {
  return atom(
    "----",
    atom("mean", be32(0), "com.apple.iTunes"),
    atom("name", be32(0), name),
    atom("data", be32(1), be32(0), utf8(text)),
  );
}

export function m4a(items: Bytes[]): Bytes {
  const meta = atom("meta", be32(0), atom("hdlr", new Uint8Array(25)), atom("ilst", ...items));
  return concat(
    atom("ftyp", "M4A ", be32(0), "M4A mp42isom"),
    atom("moov", atom("mvhd", new Uint8Array(100)), atom("udta", meta)),
  );
}
