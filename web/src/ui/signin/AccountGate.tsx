// The account gate: the stage on one side; the brand, the heading and the
// sign-in form on the other. With a second factor due it asks only for that,
// and offers to sign out into another account.
import { useEffect } from "react";
import { signOutAccount } from "../../cloud";
import { signalAppReady } from "../../shell/appReady";
import { SignInForm } from "./SignInForm";
import { SignInStage } from "./SignInStage";
import "./signin.css";

export interface AccountGateProps {
  factor: boolean;
  onHold: (on: boolean) => void;
}

export function AccountGate({ factor, onHold }: AccountGateProps) {
  useEffect(() => signalAppReady(), []);
  return (
    <main className="signin-gate">
      <SignInStage />
      <section className="signin-side">
        <div className="gate-brand">Orvane</div>
        <h1 className="frame-title">{factor ? "One more step" : "Sign in"}</h1>
        <SignInForm
          key={factor ? "factor" : "account"}
          resumeFactor={factor}
          askNews={!factor}
          onHold={onHold}
          onDone={() => {}}
          say={
            factor
              ? "This account uses two-factor authentication."
              : "Sign in to start. A new email address makes an account."
          }
        />
        {factor && (
          <button type="button" className="linkbtn signin-alt" onClick={() => void signOutAccount().catch(() => {})}>
            Use another account
          </button>
        )}
      </section>
    </main>
  );
}
