// The editor's side of asking people to confirm their credits: the list of
// asks for the linked production, the handle the outline and the sheet read
// marks from, the two ask dialogs, and the clips cut from the source files.
import { useCallback, useMemo, useState, type ReactNode } from "react";
import { cloudConfigured, useCreditVerifications, useSession } from "../cloud";
import type { HistoryAction } from "../edit/history";
import type { Roll } from "../model/roll";
import { VerifyCreditSheet } from "../ui/verify/VerifyCreditSheet";
import { VerifySectionDialog } from "../ui/verify/VerifySectionDialog";
import { makeVerifyHandle, makeVerifyMarks, type CreditRef, type VerifyHandle } from "../ui/verify/verifyHandle";
import { useHostedSeason } from "../ui/cloud/useFixOtherEpisodes";
import { useSourceClips } from "./useSourceClips";

export interface EditorVerifyInput {
  project: { id: string; name: string; updatedAt: number };
  roll: Roll;
  hostedId: string | null;
  dispatch: (a: HistoryAction) => void;
  /** Called once the credit sheet has put the production online. */
  onLinked: () => void;
}

export interface EditorVerify {
  handle: VerifyHandle | null;
  dialogs: ReactNode;
}

export function useEditorVerify({ project, roll, hostedId, dispatch, onLinked }: EditorVerifyInput): EditorVerify {
  const seasonal = useHostedSeason(hostedId) !== null;
  const { session } = useSession();
  const signedIn = session !== null;
  const { list, reload } = useCreditVerifications(hostedId);
  const [credit, setCredit] = useState<CreditRef | null>(null);
  const [section, setSection] = useState<string | null>(null);
  useSourceClips(roll, hostedId, signedIn, dispatch);

  const askCredit = useCallback((c: CreditRef) => setCredit(c), []);
  // The marks follow the list of asks, not the typing: the outline's rows redraw only when an answer comes in.
  const marks = useMemo(() => makeVerifyMarks(list, hostedId, new Date()), [list, hostedId]);
  const handle = useMemo(
    () =>
      cloudConfigured ? makeVerifyHandle({ roll, hostedId, signedIn, marks, askCredit, askSection: setSection }) : null,
    [roll, hostedId, signedIn, marks, askCredit],
  );

  const dialogs = (
    <>
      {credit && (
        <VerifyCreditSheet
          project={{ ...project, roll }}
          roll={roll}
          credit={credit}
          cloudProjectId={hostedId}
          verifications={list}
          seasonal={seasonal}
          onLinked={onLinked}
          onSent={reload}
          onClose={() => setCredit(null)}
        />
      )}
      {section && hostedId && (
        <VerifySectionDialog
          projectId={project.id}
          cloudProjectId={hostedId}
          roll={roll}
          blockId={section}
          verifications={list}
          onSent={reload}
          onClose={() => setSection(null)}
        />
      )}
    </>
  );
  return { handle, dialogs };
}
