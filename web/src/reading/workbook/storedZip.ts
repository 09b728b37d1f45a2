// A ZIP archive without compression, for handing a Numbers package (a folder
// when dropped) to the readers as the one file they expect.

export interface ZipEntry {
  path: string;
  bytes: Uint8Array;
}

const crcTable = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const utf8Flag = 0x0800;
const dosDate = 33; // 1 January 1980

export function storedZip(entries: readonly ZipEntry[]): Uint8Array {
  const names = entries.map((e) => new TextEncoder().encode(e.path));
  const localSize = entries.reduce((n, e, i) => n + 30 + names[i].length + e.bytes.length, 0);
  const centralSize = names.reduce((n, name) => n + 46 + name.length, 0);
  const out = new Uint8Array(localSize + centralSize + 22);
  const view = new DataView(out.buffer);
  let at = 0;
  const u16 = (v: number) => {
    view.setUint16(at, v, true);
    at += 2;
  };
  const u32 = (v: number) => {
    view.setUint32(at, v >>> 0, true);
    at += 4;
  };
  const put = (b: Uint8Array) => {
    out.set(b, at);
    at += b.length;
  };
  const crcs = entries.map((e) => crc32(e.bytes));
  const offsets: number[] = [];
  // The fields both headers share, from "version needed" to the extra field's length.
  const shared = (i: number) => {
    u16(20);
    u16(utf8Flag);
    u16(0);
    u16(0);
    u16(dosDate);
    u32(crcs[i]);
    u32(entries[i].bytes.length);
    u32(entries[i].bytes.length);
    u16(names[i].length);
    u16(0);
  };
  entries.forEach((e, i) => {
    offsets.push(at);
    u32(0x04034b50);
    shared(i);
    put(names[i]);
    put(e.bytes);
  });
  const centralStart = at;
  entries.forEach((_, i) => {
    u32(0x02014b50);
    u16(20);
    shared(i);
    u16(0);
    u16(0);
    u16(0);
    u32(0);
    u32(offsets[i]);
    put(names[i]);
  });
  const centralLength = at - centralStart;
  u32(0x06054b50);
  u16(0);
  u16(0);
  u16(entries.length);
  u16(entries.length);
  u32(centralLength);
  u32(centralStart);
  u16(0);
  return out;
}
