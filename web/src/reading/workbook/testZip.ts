// ZIP archives for tests: one deflated part of repeated bytes, made without
// ever holding the unpacked bytes, and headers that may claim any size.

/** `size` spaces deflated, fed in megabyte pieces. */
export async function deflatedSpaces(size: number): Promise<Uint8Array> {
  const piece = new Uint8Array(1 << 20).fill(0x20);
  const stream = new ReadableStream<BufferSource>({
    start(controller) {
      for (let left = size; left > 0; left -= piece.length)
        controller.enqueue(left >= piece.length ? piece : piece.subarray(0, left));
      controller.close();
    },
  }).pipeThrough(new CompressionStream("deflate-raw"));
  const parts: Uint8Array[] = [];
  for (const reader = stream.getReader(); ;) {
    const { value, done } = await reader.read();
    if (done) break;
    parts.push(value);
  }
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
  return out;
}

/** One deflated part in a ZIP whose headers claim it unpacks to `claimed` bytes. */
export function zipOfOne(path: string, data: Uint8Array, claimed: number): Uint8Array {
  const name = new TextEncoder().encode(path);
  const out = new Uint8Array(30 + name.length + data.length + 46 + name.length + 22);
  const view = new DataView(out.buffer);
  const central = 30 + name.length + data.length;
  const end = central + 46 + name.length;
  view.setUint32(0, 0x04034b50, true);
  view.setUint16(4, 20, true);
  view.setUint16(8, 8, true);
  view.setUint32(18, data.length, true);
  view.setUint32(22, claimed, true);
  view.setUint16(26, name.length, true);
  out.set(name, 30);
  out.set(data, 30 + name.length);
  view.setUint32(central, 0x02014b50, true);
  view.setUint16(central + 4, 20, true);
  view.setUint16(central + 6, 20, true);
  view.setUint16(central + 10, 8, true);
  view.setUint32(central + 20, data.length, true);
  view.setUint32(central + 24, claimed, true);
  view.setUint16(central + 28, name.length, true);
  out.set(name, central + 46);
  view.setUint32(end, 0x06054b50, true);
  view.setUint16(end + 8, 1, true);
  view.setUint16(end + 10, 1, true);
  view.setUint32(end + 12, 46 + name.length, true);
  view.setUint32(end + 16, central, true);
  return out;
}

/** One part of a crafted ZIP: the bytes as stored, and what each header says about them. */
export interface CraftedPart {
  name: string;
  stored: Uint8Array;
  method: number;
  size: number;
  flags?: number;
  /** Fields of the local header or the central directory that say something else. */
  local?: { method?: number; compressed?: number; size?: number };
  central?: { method?: number; compressed?: number; size?: number };
  /** Sizes written after the data (with the flag 0x0008). */
  descriptor?: { compressed: number; size: number };
}

/** A ZIP made byte by byte, every header field as the parts and the end record say. */
export function craftZip(parts: readonly CraftedPart[], end: { onDisk?: number; inAll?: number } = {}): Uint8Array {
  const enc = new TextEncoder();
  const chunks: Uint8Array[] = [];
  let at = 0;
  const push = (b: Uint8Array) => (chunks.push(b), (at += b.length));
  const offsets: number[] = [];
  for (const p of parts) {
    const name = enc.encode(p.name);
    const h = new Uint8Array(30 + name.length);
    const v = new DataView(h.buffer);
    v.setUint32(0, 0x04034b50, true);
    v.setUint16(4, 20, true);
    v.setUint16(6, p.flags ?? 0, true);
    v.setUint16(8, p.local?.method ?? p.method, true);
    v.setUint32(18, p.local?.compressed ?? p.stored.length, true);
    v.setUint32(22, p.local?.size ?? p.size, true);
    v.setUint16(26, name.length, true);
    h.set(name, 30);
    offsets.push(at);
    push(h);
    push(p.stored);
    if (p.descriptor) {
      const d = new DataView(new ArrayBuffer(16));
      d.setUint32(0, 0x08074b50, true);
      d.setUint32(8, p.descriptor.compressed, true);
      d.setUint32(12, p.descriptor.size, true);
      push(new Uint8Array(d.buffer));
    }
  }
  const directory = at;
  parts.forEach((p, i) => {
    const name = enc.encode(p.name);
    const h = new Uint8Array(46 + name.length);
    const v = new DataView(h.buffer);
    v.setUint32(0, 0x02014b50, true);
    v.setUint16(4, 20, true);
    v.setUint16(6, 20, true);
    v.setUint16(8, p.flags ?? 0, true);
    v.setUint16(10, p.central?.method ?? p.method, true);
    v.setUint32(20, p.central?.compressed ?? p.stored.length, true);
    v.setUint32(24, p.central?.size ?? p.size, true);
    v.setUint16(28, name.length, true);
    v.setUint32(42, offsets[i], true);
    h.set(name, 46);
    push(h);
  });
  const e = new DataView(new ArrayBuffer(22));
  e.setUint32(0, 0x06054b50, true);
  e.setUint16(8, end.onDisk ?? parts.length, true);
  e.setUint16(10, end.inAll ?? parts.length, true);
  e.setUint32(12, at - directory, true);
  e.setUint32(16, directory, true);
  push(new Uint8Array(e.buffer));
  const out = new Uint8Array(at);
  chunks.reduce((o, c) => (out.set(c, o), o + c.length), 0);
  return out;
}

/** Bytes deflated in one go. */
export async function deflated(bytes: Uint8Array): Promise<Uint8Array> {
  const stream = new Blob([bytes as Uint8Array<ArrayBuffer>])
    .stream()
    .pipeThrough(new CompressionStream("deflate-raw"));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}
