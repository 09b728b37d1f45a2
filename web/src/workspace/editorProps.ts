// What the root hands the editor screen.
import type { LandingInfo } from "../home/types";
import type { Production } from "../store/productions";

export interface EditorScreenProps {
  project: Production;
  reviewEdits: boolean;
  landing: LandingInfo | null;
  onExitToHome: () => void;
  onOpenProject: (id: string) => void;
  onRename: (name: string) => void;
}
