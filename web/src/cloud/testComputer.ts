// Test-only: one computer against the local backend. Each has its own native
// host (production files, revisions, links and the picture store, kept in
// memory and answering the commands as the host does) and its own copy of the
// cloud modules, with its own client and stored session. Also the lighter
// setup of one signed-in editor whose host keeps only the link files.
import { createHash } from "node:crypto";
import {
  cloudAgainst,
  hook,
  startBackend,
  stubLinkFiles,
  testAddress,
  testPassword,
  type TestBackend,
} from "./testBackend";

type Args = Record<string, unknown>;

/** A host that remembers what it was asked to upload, and notes any name sent twice at once. */
export function memoryHost() {
  const links = new Map<string, string>();
  const projects = new Map<string, string>();
  const revisions = new Map<
    string,
    Map<string, { revId: string; savedAt: number; label: string | null; roll: unknown }>
  >();
  const assets = new Map<string, Uint8Array>();
  const uploads: string[] = [];
  const uploading = new Set<string>();
  const overlaps: string[] = [];
  // While set, uploads wait here once they are under way (a slow network).
  let held: Promise<void> | null = null;
  let clock = Date.now();
  const stamp = () => (clock = Math.max(clock + 1, Date.now()));
  const assetDir = "/host/assets/";

  async function upload(a: Args): Promise<null> {
    const url = String(a.url);
    if (!url.startsWith(`${hostBackend.url}/storage/v1/object/`)) throw "Orvane uploads only to its own storage.";
    const name = String(a.path).slice(assetDir.length);
    const bytes = assets.get(name);
    if (!bytes) throw `nothing to upload at ${a.path}`;
    if (uploading.has(url)) overlaps.push(name);
    uploading.add(url);
    try {
      await held;
      const res = await fetch(url, {
        method: "POST",
        headers: {
          Authorization: `Bearer ${a.token}`,
          "Content-Type": String(a.contentType),
          "x-upsert": "true",
          apikey: hostBackend.key,
        },
        body: bytes as Uint8Array<ArrayBuffer>,
      });
      if (!res.ok) throw `upload failed: ${(await res.text()).trim()}`;
      uploads.push(name);
      return null;
    } finally {
      uploading.delete(url);
    }
  }

  const commands: Record<string, (a: Args, raw?: Uint8Array, headers?: Record<string, string>) => unknown> = {
    read_cloud_link: (a) => links.get(String(a.projectId)) ?? null,
    write_cloud_link: (a) => {
      JSON.parse(String(a.json));
      links.set(String(a.projectId), String(a.json));
      return null;
    },
    save_project: (a) => {
      const value = JSON.parse(String(a.json));
      value.updatedAt = stamp();
      projects.set(String(a.id), JSON.stringify(value));
      return value.updatedAt;
    },
    read_project: (a) => {
      const text = projects.get(String(a.id));
      if (text === undefined) throw "read project: No such file or directory";
      return text;
    },
    list_projects: () =>
      [...projects.values()]
        .map((t) => JSON.parse(t))
        .sort((x, y) => y.updatedAt - x.updatedAt)
        .map((p) => ({ id: p.id, name: p.name, updated_at: p.updatedAt, blocks: p.roll.blocks.length, credits: 0 })),
    delete_project: (a) => {
      projects.delete(String(a.id));
      links.delete(String(a.id));
      return null;
    },
    save_revision: (a) => {
      const record = JSON.parse(String(a.json));
      const savedAt = stamp();
      const list = revisions.get(String(a.projectId)) ?? new Map();
      list.set(String(a.revId), { revId: String(a.revId), savedAt, label: record.label ?? null, roll: record.roll });
      revisions.set(String(a.projectId), list);
      return savedAt;
    },
    list_revisions: (a) =>
      [...(revisions.get(String(a.projectId))?.values() ?? [])].map((r) => ({
        rev_id: r.revId,
        saved_at: r.savedAt,
        label: r.label,
        blocks: (r.roll as { blocks: unknown[] }).blocks.length,
      })),
    read_revision: (a) => JSON.stringify(revisions.get(String(a.projectId))?.get(String(a.revId))),
    asset_put: (_a, raw, headers) => {
      const name = `${createHash("sha256").update(raw!).digest("hex")}.${headers!.ext}`;
      assets.set(name, new Uint8Array(raw!));
      return name;
    },
    asset_path: (a) => {
      if (!assets.has(String(a.name))) throw `asset ${a.name} is not stored here`;
      return assetDir + String(a.name);
    },
    asset_missing: (a) => (a.names as string[]).filter((n) => !assets.has(n)),
    upload_file: upload,
  };

  // The backend the host was built for: its address and the key it sends with uploads.
  const hostBackend = { url: "", key: "" };

  async function invoke<T>(
    name: string,
    args: Args | ArrayBuffer | ArrayBufferView = {},
    options: { headers?: Record<string, string> } = {},
  ): Promise<T> {
    const command = commands[name];
    if (!command) throw `Command ${name} not found`;
    // Bytes from another realm (the page's fetch) are no `instanceof ArrayBuffer` here.
    if (Object.prototype.toString.call(args) === "[object ArrayBuffer]") {
      return (await command({}, new Uint8Array(args as ArrayBuffer), options.headers ?? {})) as T;
    }
    if (ArrayBuffer.isView(args)) {
      const bytes = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      return (await command({}, bytes, options.headers ?? {})) as T;
    }
    return (await command(args as Args)) as T;
  }

  /** Holds every upload under way until the answer is called. */
  function holdUploads(): () => void {
    let release!: () => void;
    held = new Promise<void>((resolve) => (release = resolve));
    return () => {
      held = null;
      release();
    };
  }

  return { invoke, links, projects, revisions, assets, uploads, overlaps, uploading, hostBackend, holdUploads };
}

export type MemoryHost = ReturnType<typeof memoryHost>;

// A storage the client keeps its session in, one per computer.
function memoryStorage(): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    getItem: (k) => items.get(k) ?? null,
    key: (i) => [...items.keys()][i] ?? null,
    removeItem: (k) => void items.delete(k),
    setItem: (k, v) => void items.set(k, String(v)),
  };
}

/**
 * A computer: its host and its own cloud, store and revision modules, built
 * against `b`. Given `restarted`, the same computer started again: its files
 * and stored session kept, everything in memory new.
 */
export async function computerAgainst(b: TestBackend, restarted?: Computer): Promise<Computer> {
  const host = restarted?.host ?? memoryHost();
  host.hostBackend.url = b.backendUrl.replace(/\/$/, "");
  host.hostBackend.key = b.publishableKey;
  vi.resetModules();
  vi.doMock("../shell/invoke", () => ({ invoke: host.invoke, ipcUrl: (n: string) => `/ipc/${n}` }));
  vi.stubEnv("VITE_BACKEND_URL", b.backendUrl);
  vi.stubEnv("VITE_BACKEND_PUBLISHABLE_KEY", b.publishableKey);
  vi.stubEnv("VITE_SITE_BASE", b.siteBase);
  const storage = restarted?.storage ?? memoryStorage();
  vi.stubGlobal("localStorage", storage);
  const cloud = await import("./index");
  const auth = await import("./auth");
  const store = await import("../store/productions");
  const revisions = await import("../store/revisions");
  // The client keeps the storage it was made with: this computer's own.
  cloud.backendClient();
  vi.doUnmock("../shell/invoke");
  return { host, storage, cloud, auth, store, revisions };
}

export interface Computer {
  host: MemoryHost;
  storage: Storage;
  cloud: typeof import("./index");
  auth: typeof import("./auth");
  store: typeof import("../store/productions");
  revisions: typeof import("../store/revisions");
}

/** A computer signed in to `email`'s account. */
export async function signedInComputer(b: TestBackend, email: string): Promise<Computer> {
  const c = await computerAgainst(b);
  await c.auth.passwordSignIn(email, testPassword);
  return c;
}

/** Ends the computers' token refresh before their backend goes. */
export function stopComputers(...computers: (Computer | undefined)[]): void {
  for (const c of computers) c?.cloud.backendClient()?.auth.stopAutoRefresh();
}

/** One editor signed in against a backend of the test file's own; the host answers the link files only. */
export interface SignedInEditor {
  b: TestBackend;
  cloud: Awaited<ReturnType<typeof cloudAgainst>>;
  /** The host's link files by local production id. */
  links: Map<string, string>;
  userId: string;
}

/** Starts the backend, makes the editor's account (its address named after `who`) and signs it in. */
export async function signedInEditor(who: string): Promise<SignedInEditor> {
  const b = await startBackend();
  const links = stubLinkFiles();
  const cloud = await cloudAgainst(b);
  const email = testAddress(who);
  const userId = (await hook<{ id: string }>(b, "users", { email, password: testPassword })).id;
  await cloud.auth.passwordSignIn(email, testPassword);
  return { b, cloud, links, userId };
}

/** Ends the editor's token refresh, then its backend and the stubs. */
export async function stopEditor(e: SignedInEditor | undefined): Promise<void> {
  e?.cloud.client.backendClient()?.auth.stopAutoRefresh();
  await e?.b.stop().catch(() => {});
  vi.unstubAllGlobals();
}

/** A production of the editor's put online with `doc` and linked to the local id. */
export async function linkedProduction(e: SignedInEditor, localId: string, name: string, doc: unknown) {
  const { data, error } = await e.cloud.client
    .backendClient()!
    .from("projects")
    .insert({ owner_id: e.userId, name, doc })
    .select("id, doc_rev")
    .single();
  if (error) throw new Error(error.message);
  const row = data as { id: string; doc_rev: number };
  e.links.set(localId, JSON.stringify({ projectId: row.id, docRev: row.doc_rev, account: e.userId }));
  return { id: row.id, docRev: row.doc_rev };
}
