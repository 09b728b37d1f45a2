// The text recognition client: a picture's or a scanned PDF's bytes go to the
// native host, which answers one PageText per page (points for PDF pages,
// pixels for pictures). Failures pass through as the host's text.
import { nativeBridge, type PageText } from "../shell/nativeBridge";

export type { PageText, TextItem } from "../shell/nativeBridge";

export type RecognizeKind = "image" | "pdf";

export function recognizeText(bytes: Uint8Array, kind: RecognizeKind): Promise<PageText[]> {
  return nativeBridge.recognizeText(bytes, kind === "pdf");
}
