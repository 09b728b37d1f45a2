// ZIP archives for tests: one deflated part of repeated bytes, made without
// ever holding the unpacked bytes, and headers that may claim any size.

/** `size` spaces deflated, fed in megabyte pieces. */
export async function deflatedSpaces(size: number): Promise<Uint8Array> {
  const piece = new Uint8Array(1 << 20).fill(0x20);
  const stream = new ReadableStream<BufferSource>({
    start(controller) {
      for (let left = size; left > 0; left -= piece.length) controller.enqueue(left >= piece.length ? piece : piece.subarray(0, left));
      controller.close();
    },
  }).pipeThrough(new CompressionStream("deflate-raw"));
  const parts: Uint8Array[] = [];
  for (const reader = stream.getReader(); ; ) {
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
