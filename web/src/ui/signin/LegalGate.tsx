// The legal gate: both documents in three tabs (the summaries first), and the
// one agreement that records the acceptance for this account.
import { useEffect, useState } from "react";
import { legalVersions, openUrl, recordLegalAcceptance } from "../../cloud";
import { signalAppReady } from "../../shell/appReady";
import { LegalDocumentView } from "./LegalDocumentView";
import { legalDocuments, legalPageUrl, withoutScheme, type LegalWhich } from "./legalDocs";
import "./signin.css";

export interface LegalGateProps {
  account: string | null;
  onAccepted: () => void;
}

type Tab = "short" | LegalWhich;

const tabs: [Tab, string][] = [
  ["short", "In short"],
  ["terms", "Terms of Service"],
  ["privacy", "Privacy Policy"],
];

function PageLink({ which }: { which: LegalWhich }) {
  const url = legalPageUrl(which);
  return (
    <button type="button" className="linky" onClick={() => void openUrl(url).catch(() => {})}>
      {withoutScheme(url)}
    </button>
  );
}

function InShort() {
  return (
    <div className="legal-short">
      <h3>The Terms of Service, in short</h3>
      <ul>
        {legalDocuments.terms.summary.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      <h3>The Privacy Policy, in short</h3>
      <ul>
        {legalDocuments.privacy.summary.map((line, i) => (
          <li key={i}>{line}</li>
        ))}
      </ul>
      <p className="legal-note">
        The summaries are for orientation. The documents on the other two tabs are the agreement, and they are also at{" "}
        <PageLink which="terms" /> and <PageLink which="privacy" />.
      </p>
    </div>
  );
}

export function LegalGate({ account, onAccepted }: LegalGateProps) {
  useEffect(() => signalAppReady(), []);
  const [tab, setTab] = useState<Tab>("short");
  const [agreed, setAgreed] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const accept = async () => {
    setSaving(true);
    setError(null);
    try {
      await recordLegalAcceptance(account);
      onAccepted();
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setSaving(false);
    }
  };

  return (
    <main className="frame-gate legal-gate">
      <div className="legal-gate-card">
        <header className="legal-gate-head">
          <div className="gate-brand">Orvane</div>
          <h1 className="frame-title">Before you carry on</h1>
          <p className="frame-line">
            Please read the Terms of Service and the Privacy Policy, then agree to continue. Version{" "}
            {legalVersions.terms} of the terms, {legalVersions.privacy} of the policy.
          </p>
          <div className="legal-tabs" role="tablist">
            {tabs.map(([id, label]) => (
              <button
                key={id}
                type="button"
                role="tab"
                aria-selected={tab === id}
                className={tab === id ? "legal-tab on" : "legal-tab"}
                onClick={() => setTab(id)}
              >
                {label}
              </button>
            ))}
          </div>
        </header>
        <div className="legal-scroll" role="tabpanel">
          {tab === "short" ? <InShort /> : <LegalDocumentView doc={legalDocuments[tab]} />}
        </div>
        <footer className="legal-gate-foot">
          <label className="check">
            <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />I have read and
            agree to the Terms of Service and the Privacy Policy.
          </label>
          {error && (
            <div className="signin-error" role="alert">
              {error}
            </div>
          )}
          <button type="button" className="btn-primary" disabled={!agreed || saving} onClick={() => void accept()}>
            {saving ? "Saving" : "I agree"}
          </button>
        </footer>
      </div>
    </main>
  );
}
