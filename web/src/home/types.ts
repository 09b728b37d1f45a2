// What the home screen hands to the root and what the root hands it: the new
// production request from the wizard, the landing summary of a production
// built from files, and the home screen's properties.
import type { NewRollOptions } from "../model/templates";
import type { Roll } from "../model/roll";
import type { ProductionSummary } from "../store/productions";

export interface LandingInfo {
  files: number;
  credits: number;
  songs: number;
  sections: number;
  // The merged read with its questions, and each read's file bytes by read id.
  review?: unknown;
  fileFor?: Record<string, Uint8Array>;
}

export interface NewProductionRequest extends NewRollOptions {
  name: string;
  roll?: Roll;
  episodeOf?: string;
  landing?: LandingInfo;
}

export interface OpenOptions {
  reviewEdits?: boolean;
}

export interface HomeScreenProps {
  projects: ProductionSummary[];
  projectsRead: boolean;
  onOpen: (id: string, options?: OpenOptions) => void;
  onCreate: (request: NewProductionRequest) => void;
  onDelete: (id: string) => void;
  onRename: (id: string, name: string) => void;
  onDuplicate: (id: string) => void;
  onRefresh: () => Promise<void>;
}
