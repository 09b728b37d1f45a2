// A linked production's pictures in the hosted bucket: uploads of what the
// bucket lacks, downloads of what this computer lacks. Runs for one hosted
// production go one after another, and each lists again what is already
// there, so no picture is ever sent twice at once.
import type { Roll } from "../model/roll";
import { rollAssetNames } from "../render/pictures";
import { invoke } from "../shell/invoke";
import { backendClient, getSessionOrOffline } from "./client";
import { backendUrl } from "./config";
import { queueCloudWork } from "./queue";

/** Sent on the window when at least one picture arrived; the preview redraws. */
export const picturesArrivedEvent = "ov-pictures-arrived";

const bucket = "pictures";
const listPage = 1000;

const contentTypes: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  webp: "image/webp",
  gif: "image/gif",
};

const extensionOf = (name: string): string => {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
};

export const contentTypeOf = (name: string): string => contentTypes[extensionOf(name)] ?? "application/octet-stream";

type Client = NonNullable<ReturnType<typeof backendClient>>;

// Names already in the bucket; a failed page ends the listing (an upload over one is harmless).
async function listedNames(c: Client, hostedId: string): Promise<Set<string>> {
  const names = new Set<string>();
  for (let offset = 0; ; offset += listPage) {
    const { data, error } = await c.storage.from(bucket).list(hostedId, { limit: listPage, offset });
    if (error || !data) break;
    for (const item of data) names.add(item.name);
    if (data.length < listPage) break;
  }
  return names;
}

async function uploadMissing(hostedId: string, roll: Roll): Promise<number> {
  const names = rollAssetNames(roll);
  const c = backendClient();
  if (names.length === 0 || !c) return 0;
  const { session } = await getSessionOrOffline();
  if (!session) return 0;
  const listed = await listedNames(c, hostedId);
  let sent = 0;
  for (const name of names) {
    if (listed.has(name)) continue;
    try {
      const path = await invoke<string>("asset_path", { name });
      await invoke<null>("upload_file", {
        url: `${backendUrl.replace(/\/$/, "")}/storage/v1/object/${bucket}/${hostedId}/${name}`,
        token: session.access_token,
        path,
        contentType: contentTypeOf(name),
      });
      sent++;
    } catch {
      // a picture that fails is tried again by the next push
    }
  }
  return sent;
}

/** Uploads the roll's pictures the bucket lacks; the number uploaded. */
export function uploadPictures(hostedId: string, roll: Roll): Promise<number> {
  return queueCloudWork(`pictures-up:${hostedId}`, () => uploadMissing(hostedId, roll));
}

/** Starts an upload nobody waits for. */
export function startUploadPictures(hostedId: string, roll: Roll): void {
  uploadPictures(hostedId, roll).catch(() => undefined);
}

async function downloadMissing(hostedId: string, roll: Roll): Promise<number> {
  const names = rollAssetNames(roll);
  const c = backendClient();
  if (names.length === 0 || !c) return 0;
  let missing: string[];
  try {
    missing = await invoke<string[]>("asset_missing", { names });
  } catch {
    return 0;
  }
  let stored = 0;
  for (const name of missing) {
    try {
      const { data, error } = await c.storage.from(bucket).download(`${hostedId}/${name}`);
      if (error || !data) continue;
      const bytes = await data.arrayBuffer();
      const answer = await invoke<string>("asset_put", bytes, { headers: { ext: extensionOf(name) || "png" } });
      if (answer === name) stored++;
    } catch {
      // a picture that fails stays missing until the next open
    }
  }
  if (stored > 0 && typeof window !== "undefined") window.dispatchEvent(new Event(picturesArrivedEvent));
  return stored;
}

/** Stores the roll's pictures this computer lacks; the number stored. */
export function downloadPictures(hostedId: string, roll: Roll): Promise<number> {
  return queueCloudWork(`pictures-down:${hostedId}`, () => downloadMissing(hostedId, roll));
}

/** Starts a download nobody waits for. */
export function startDownloadPictures(hostedId: string, roll: Roll): void {
  downloadPictures(hostedId, roll).catch(() => undefined);
}
