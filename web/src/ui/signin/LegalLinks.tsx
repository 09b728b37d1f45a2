// "Terms of Service" · "Privacy Policy": the two quiet links that open the
// legal sheet, as the About sheet and the home screen's footer show them.
import type { LegalWhich } from "./legalDocs";

export function LegalLinks({ onOpen }: { onOpen: (which: LegalWhich) => void }) {
  return (
    <>
      <button type="button" className="linky quiet" onClick={() => onOpen("terms")}>
        Terms of Service
      </button>
      <span aria-hidden="true">·</span>
      <button type="button" className="linky quiet" onClick={() => onOpen("privacy")}>
        Privacy Policy
      </button>
    </>
  );
}
