// The newest signed-off version of the open production and whether the roll
// has moved on from it, read again whenever the roll changes.
import { useEffect, useState } from "react";
import { cloudConfigured } from "../../cloud/client";
import { approvedVersionDrift } from "../../cloud/versions";
import type { Roll } from "../../model/roll";
import type { Approval } from "./exportModel";

export function useApprovalDrift(projectId: string, roll: Roll): Approval | null {
  const [approval, setApproval] = useState<Approval | null>(null);
  useEffect(() => {
    if (!projectId || !cloudConfigured) return;
    let live = true;
    // a failed read keeps what was shown
    approvedVersionDrift(projectId, roll).then(
      (a) => live && setApproval(a),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [projectId, roll]);
  return approval;
}
