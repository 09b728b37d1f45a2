// A small logo library for the public bucket: a manifest and plain PNG pictures it names.
import zlib from 'node:zlib';

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body));
  return Buffer.concat([len, body, crc]);
}

/** A w×h PNG of one grey level with an opaque inner box, so the logo treatment has edges to find. */
export function plainPng(w, h, level) {
  const rows = [];
  for (let y = 0; y < h; y++) {
    const row = Buffer.alloc(1 + w * 4);
    for (let x = 0; x < w; x++) {
      const inside = x > w / 5 && x < (w * 4) / 5 && y > h / 4 && y < (h * 3) / 4;
      row.writeUInt32BE(inside ? ((level << 24) | (level << 16) | (level << 8) | 255) >>> 0 : 0, 1 + x * 4);
    }
    rows.push(row);
  }
  const head = Buffer.alloc(13);
  head.writeUInt32BE(w, 0);
  head.writeUInt32BE(h, 4);
  head.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

export const LOGOS = [
  { key: 'arri-alexa-35', file: 'camera/0a1b2c3d4e5f.png', w: 240, h: 80, ink: 'dark', level: 20 },
  { key: 'arri-alexa-lf', file: 'camera/1a2b3c4d5e6f.png', w: 240, h: 80, ink: 'light', level: 235 },
];

export async function seedLogos(storage) {
  const logos = {};
  for (const l of LOGOS) {
    logos[l.key] = { file: l.file, w: l.w, h: l.h, ink: l.ink };
    await storage.seed('logo-library', l.file, plainPng(l.w, l.h, l.level), 'image/png');
  }
  await storage.seed('logo-library', 'manifest.json', Buffer.from(JSON.stringify({ logos })), 'application/json');
}
