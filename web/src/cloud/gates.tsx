// The account and legal gates. The root shows them only when the hosted
// service is configured (the account gate) or the current terms are not
// accepted (the legal gate); this build has neither, so they only hold the
// ready signal and the place where the service's screens go.
import { useEffect } from "react";
import { signalAppReady } from "../shell/appReady";

export interface AccountGateProps {
  factor: boolean;
  onHold: (on: boolean) => void;
}

export interface LegalGateProps {
  account: string | null;
  onAccepted: () => void;
}

function useReadyOnMount() {
  useEffect(() => signalAppReady(), []);
}

export function AccountGate({ factor }: AccountGateProps) {
  useReadyOnMount();
  return (
    <main className="frame-gate">
      <h1 className="frame-title">{factor ? "One more step" : "Sign in"}</h1>
    </main>
  );
}

export function LegalGate(_: LegalGateProps) {
  useReadyOnMount();
  return (
    <main className="frame-gate">
      <h1 className="frame-title">Before you carry on</h1>
    </main>
  );
}
