// What the root hands the editor screen, and what the screen hands its centre and design columns.
import type { LandingInfo } from "../home/types";
import type { RollAction } from "../edit/actionTypes";
import type { Roll } from "../model/roll";
import type { Production } from "../store/productions";
import type { EditorDerived } from "./derived";
import type { Zoom } from "./editorModel";
import type { FieldRef } from "./events";

export interface EditorScreenProps {
  project: Production;
  reviewEdits: boolean;
  landing: LandingInfo | null;
  onExitToHome: () => void;
  onOpenProject: (id: string) => void;
  onRename: (name: string) => void;
}

export interface CentreView {
  /** The roll as last handed down; a change only in sections' rows does not redraw the centre. */
  roll: Roll;
  /** The open roll as it is now, for what a gesture on the frame reads. */
  liveRoll: () => Roll;
  derived: EditorDerived;
  dispatch: (a: RollAction) => void;
  selectedBlockId: string | null;
  seek: { time: number; n: number } | null;
  zoom: Zoom;
  setZoom: (z: Zoom) => void;
  fullscreen: boolean;
  toggleFullscreen: () => void;
  mark: FieldRef | null;
  /** The preview reports the zoom that fits it to the column. */
  onViewInfo: (info: { fit: number; dpr: number }) => void;
  selectBlock: (id: string) => void;
}
