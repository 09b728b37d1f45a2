// Made-up pictures for the bundles that put a picture in a roll: a left-to-right
// or diagonal gradient between two colours, as a PNG data URL.

export interface Gradient {
  width: number;
  height: number;
  from: string;
  to: string;
  /** Down the diagonal, else across. */
  diagonal?: boolean;
  /** A square cleared in the middle, this many pixels a side. */
  hole?: number;
}

export async function gradientPicture(g: Gradient): Promise<string> {
  const canvas = new OffscreenCanvas(g.width, g.height);
  const ctx = canvas.getContext("2d")!;
  const fade = ctx.createLinearGradient(0, 0, g.width, g.diagonal ? g.height : 0);
  fade.addColorStop(0, g.from);
  fade.addColorStop(1, g.to);
  ctx.fillStyle = fade;
  ctx.fillRect(0, 0, g.width, g.height);
  if (g.hole) ctx.clearRect((g.width - g.hole) / 2, (g.height - g.hole) / 2, g.hole, g.hole);
  const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/png" })).arrayBuffer());
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return `data:image/png;base64,${btoa(text)}`;
}
