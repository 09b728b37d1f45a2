// A legal document in a sheet over the current screen, with its address on the site.
import { openUrl } from "../../cloud";
import { useFocusTrap } from "../useFocusTrap";
import { LegalDocumentView } from "./LegalDocumentView";
import { legalDocuments, legalPageUrl, type LegalWhich } from "./legalDocs";
import "./signin.css";

export function LegalSheet({ which, onClose }: { which: LegalWhich; onClose: () => void }) {
  const doc = legalDocuments[which];
  const trap = useFocusTrap(onClose);
  return (
    <div className="lib-overlay" onMouseDown={onClose}>
      <div {...trap} className="sheet wide legal-sheet" aria-label={doc.title} onMouseDown={(e) => e.stopPropagation()}>
        <header className="sheet-head">
          <div className="sheet-titles">
            <h2 className="sheet-title">{doc.title}</h2>
          </div>
          <button
            type="button"
            className="linky quiet"
            onClick={() => void openUrl(legalPageUrl(which)).catch(() => {})}
          >
            Open on the web
          </button>
          <button type="button" className="sheet-close" title="Close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="sheet-body legal-scroll">
          <LegalDocumentView doc={doc} />
        </div>
      </div>
    </div>
  );
}
