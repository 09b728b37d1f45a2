// What the root does with productions: refresh the list, open, create,
// duplicate, delete, rename, and import through File > Open. Written over its
// dependencies so each rule can be run against fakes.
import type { Roll } from "../model/roll";
import type { Production, ProductionSummary } from "../store/productions";
import type { CloudLink } from "../cloud";
import type { LandingInfo, NewProductionRequest, OpenOptions } from "../home/types";
import { DamagedFileError } from "../store/productionCheck";
import { editorWindowSize, type LogicalSize } from "./windowSize";

export interface OpsDeps {
  listProductions: () => Promise<ProductionSummary[]>;
  readProduction: (id: string) => Promise<Production>;
  saveProduction: (p: Production) => Promise<unknown>;
  deleteProduction: (id: string) => Promise<void>;
  importProductionFile: () => Promise<{ name: string; roll: Roll } | null>;
  newDocumentId: () => string;
  buildNewRoll: (request: NewProductionRequest) => Roll;
  readCloudLinkRaw: (id: string) => Promise<CloudLink | null>;
  loadCloudLink: (id: string) => Promise<CloudLink | null>;
  downloadPictures: (projectId: string, roll: Roll) => Promise<unknown>;
  autoPutOnline: (p: Production) => Promise<void>;
  linkToCloudProject: (localId: string, projectId: string) => Promise<void>;
  renameCloudProduction: (localId: string, name: string) => Promise<boolean>;
  fitMainWindow: (size: LogicalSize) => Promise<void>;
  flushPendingEdits: () => Promise<void>;
  // `detail`: a technical cause to show under a disclosure.
  showError: (title: string, message: string, detail?: string) => Promise<unknown>;
  now: () => number;
}

// The root's state as the operations change it.
export interface OpsState {
  setList: (list: ProductionSummary[]) => void;
  setListRead: () => void;
  show: (p: Production, how: { reviewEdits: boolean; landing: LandingInfo | null }) => void;
  signedInUser: () => string | null;
}

export const fileOpenFailedTitle = "This file could not be opened";
export const createSaveFailedTitle = "This production could not be saved";
export const createLinkFailedTitle = "This production could not be linked to its episode";

export function errorText(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === "string" ? e : String(e);
}

const ignore = () => {};

export function productionOps(deps: OpsDeps, state: OpsState) {
  let importing = false;

  function pushPendingOnline(list: ProductionSummary[]): void {
    const user = state.signedInUser();
    if (!user) return;
    for (const entry of list) {
      deps
        .readCloudLinkRaw(entry.id)
        .then(async (link) => {
          if (!link || link.projectId || !link.pendingOnline) return;
          if (link.account && link.account !== user) return;
          await deps.autoPutOnline(await deps.readProduction(entry.id));
        })
        .catch(ignore);
    }
  }

  async function refreshProductions(): Promise<void> {
    let list: ProductionSummary[];
    try {
      list = await deps.listProductions();
      pushPendingOnline(list);
    } catch {
      list = [];
    }
    state.setList(list);
    state.setListRead();
  }

  async function openProduction(id: string, options: OpenOptions = {}): Promise<void> {
    let p: Production;
    try {
      p = await deps.readProduction(id);
    } catch {
      return;
    }
    deps
      .loadCloudLink(id)
      .then((link) => (link?.projectId ? deps.downloadPictures(link.projectId, p.roll) : undefined))
      .catch(ignore);
    state.show(p, { reviewEdits: options.reviewEdits ?? false, landing: null });
  }

  // A roll just built is never dropped without a word: when it cannot be
  // stored the user is told, and it stays open so the work is on screen.
  async function createProduction(request: NewProductionRequest): Promise<void> {
    let p: Production;
    try {
      p = {
        id: deps.newDocumentId(),
        name: request.name,
        updatedAt: deps.now(),
        roll: request.roll ?? deps.buildNewRoll(request),
      };
    } catch (e) {
      deps.showError(createSaveFailedTitle, errorText(e)).catch(ignore);
      return;
    }
    const landing = request.landing ?? null;
    try {
      await deps.saveProduction(p);
    } catch (e) {
      deps.showError(createSaveFailedTitle, errorText(e)).catch(ignore);
      state.show(p, { reviewEdits: false, landing });
      return;
    }
    if (request.episodeOf) {
      try {
        await deps.linkToCloudProject(p.id, request.episodeOf);
      } catch (e) {
        deps.showError(createLinkFailedTitle, errorText(e)).catch(ignore);
      }
    } else {
      deps.autoPutOnline(p).catch(ignore);
    }
    if (landing) await deps.fitMainWindow(editorWindowSize);
    state.show(p, { reviewEdits: false, landing });
  }

  async function duplicateProduction(id: string): Promise<void> {
    try {
      const p = await deps.readProduction(id);
      const copy: Production = {
        id: deps.newDocumentId(),
        name: `${p.name} copy`,
        updatedAt: deps.now(),
        roll: p.roll,
      };
      await deps.saveProduction(copy);
      deps.autoPutOnline(copy).catch(ignore);
    } catch {
      return;
    }
    await refreshProductions();
  }

  async function removeProduction(id: string): Promise<void> {
    try {
      await deps.deleteProduction(id);
    } catch {
      return;
    }
    await refreshProductions();
  }

  // The hosted copy takes the name first; the local file only when that worked.
  async function renameProduction(id: string, name: string): Promise<void> {
    try {
      await deps.renameCloudProduction(id, name);
      const p = await deps.readProduction(id);
      await deps.saveProduction({ ...p, name });
    } catch {
      return;
    }
    await refreshProductions();
  }

  async function importFromOpenMenu(ready: boolean): Promise<void> {
    if (!ready || importing) return;
    importing = true;
    try {
      const imported = await deps.importProductionFile();
      if (!imported) return;
      await deps.flushPendingEdits();
      const p: Production = {
        id: deps.newDocumentId(),
        name: imported.name,
        updatedAt: deps.now(),
        roll: imported.roll,
      };
      await deps.saveProduction(p);
      deps.autoPutOnline(p).catch(ignore);
      state.show(p, { reviewEdits: false, landing: null });
      refreshProductions().catch(ignore);
    } catch (e) {
      const shown =
        e instanceof DamagedFileError
          ? deps.showError(fileOpenFailedTitle, e.message, e.detail)
          : deps.showError(fileOpenFailedTitle, errorText(e));
      await shown.catch(ignore);
    } finally {
      importing = false;
    }
  }

  return {
    refreshProductions,
    openProduction,
    createProduction,
    duplicateProduction,
    removeProduction,
    renameProduction,
    importFromOpenMenu,
  };
}

export type ProductionOps = ReturnType<typeof productionOps>;
