// The one channel to the native host: a POST to the app scheme's ipc path.
// JSON arguments travel as a JSON body; raw bytes travel as the body itself with
// their scalar arguments as string headers. Answers are JSON or raw bytes; a
// failure rejects with the host's error text, unchanged.

export type InvokeArgs = Record<string, unknown>;
export type RawBody = ArrayBuffer | ArrayBufferView | Blob;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

const IPC_PREFIX = "/ipc/";

function isRaw(body: unknown): body is RawBody {
  return (
    body instanceof ArrayBuffer || ArrayBuffer.isView(body) || (typeof Blob !== "undefined" && body instanceof Blob)
  );
}

function isBlob(body: RawBody): body is Blob {
  return typeof Blob !== "undefined" && body instanceof Blob;
}

export function ipcUrl(name: string): string {
  return IPC_PREFIX + encodeURIComponent(name);
}

export async function invoke<T = unknown>(
  name: string,
  args: InvokeArgs | RawBody = {},
  options: InvokeOptions = {},
): Promise<T> {
  let init: RequestInit;
  if (isRaw(args)) {
    const headers: Record<string, string> = {
      ...options.headers,
      "Content-Type": "application/octet-stream",
    };
    // This web view crashes the host when a Blob/File is posted to a custom
    // scheme, so a Blob is read into memory first. Bytes are sent in this very
    // turn: a caller that goes on working (the renderer drawing the next frame)
    // would otherwise hold the request back until it stops.
    init = { method: "POST", headers, body: (isBlob(args) ? await args.arrayBuffer() : args) as BodyInit };
  } else {
    init = {
      method: "POST",
      headers: { ...options.headers, "Content-Type": "application/json" },
      body: JSON.stringify(args ?? {}),
    };
  }
  let response: Response;
  try {
    response = await fetch(ipcUrl(name), init);
  } catch (e) {
    throw `ipc ${name}: ${e instanceof Error ? e.message : String(e)}`;
  }
  if (!response.ok) {
    throw await response.text();
  }
  const type = response.headers.get("Content-Type") ?? "";
  if (type.startsWith("application/octet-stream")) {
    return (await response.arrayBuffer()) as T;
  }
  const text = await response.text();
  return (text === "" ? null : JSON.parse(text)) as T;
}
