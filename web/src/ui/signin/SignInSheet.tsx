// Signing in from inside the application (the gate is already passed): the
// stage and the form in a sheet that closes once signed in.
import { useFocusTrap } from "../useFocusTrap";
import { SignInForm } from "./SignInForm";
import { SignInStage } from "./SignInStage";
import "./signin.css";

export function SignInSheet({ onClose }: { onClose: () => void }) {
  const trap = useFocusTrap(onClose);
  return (
    <div className="lib-overlay">
      <div {...trap} className="sheet signin-sheet" aria-label="Sign in" onMouseDown={(e) => e.stopPropagation()}>
        <SignInStage />
        <section className="signin-side">
          <div className="signin-sheet-head">
            <div className="gate-brand">Orvane</div>
            <button type="button" className="btn-ghost" onClick={onClose}>
              Close
            </button>
          </div>
          <h2 className="frame-title">Sign in</h2>
          <SignInForm onDone={onClose} />
        </section>
      </div>
    </div>
  );
}
