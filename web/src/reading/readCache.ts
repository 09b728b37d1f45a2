// Reads kept in the web view's IndexedDB by the file's content, so a file
// dropped again (under any name) costs a hash and a look-up. Any failure of
// the database reads as a miss or a store skipped.
import type { CacheEntry, IntakeCache } from "./intakeTypes";

export const cacheDatabase = "orvane-intake";
export const cacheStore = "reads";

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase | null> {
  return new Promise((resolve) => {
    try {
      const req = factory.open(cacheDatabase, 1);
      req.onupgradeneeded = () => {
        if (!req.result.objectStoreNames.contains(cacheStore)) req.result.createObjectStore(cacheStore);
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => resolve(null);
      req.onblocked = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

/** A cache over the given IndexedDB; the database is opened on first use. */
export function createReadCache(factory: () => IDBFactory | undefined): IntakeCache {
  let db: Promise<IDBDatabase | null> | undefined;
  const database = () => {
    if (!db) {
      const f = (() => {
        try {
          return factory();
        } catch {
          return undefined;
        }
      })();
      db = f ? openDatabase(f) : Promise.resolve(null);
    }
    return db;
  };
  return {
    async get(key) {
      try {
        const d = await database();
        if (!d) return undefined;
        const found = await request(d.transaction(cacheStore, "readonly").objectStore(cacheStore).get(key));
        return (found ?? undefined) as CacheEntry | undefined;
      } catch {
        return undefined;
      }
    },
    async set(key, value) {
      try {
        const d = await database();
        if (!d) return;
        const tx = d.transaction(cacheStore, "readwrite");
        tx.objectStore(cacheStore).put(value, key);
        await new Promise<void>((resolve, reject) => {
          tx.oncomplete = () => resolve();
          tx.onerror = () => reject(tx.error);
          tx.onabort = () => reject(tx.error);
        });
      } catch {
        // Not kept; the next drop reads the file again.
      }
    },
  };
}

let shared: IntakeCache | undefined;

/** The application's one read cache. */
export function readCache(): IntakeCache {
  shared ??= createReadCache(() => globalThis.indexedDB);
  return shared;
}
