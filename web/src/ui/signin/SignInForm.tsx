// The sign-in form in its four steps: password (with Google and a mailed code
// as the other ways in), the mailed code, the authenticator code and, once
// for a new account, the product-news question.
import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  googleSignIn,
  isNewAccount,
  needsSecondFactor,
  openUrl,
  optInNewsletter,
  reportLegalAcceptance,
  sendSignInCode,
  setPendingAcceptance,
  verifiedTotpFactor,
  verifySignInCode,
  verifyTotpCode,
} from "../../cloud";
import { passwordStep } from "../../cloud/passwordStep";
import { legalPageUrl, siteHost, type LegalWhich } from "./legalDocs";

export interface SignInFormProps {
  onDone: () => void;
  onHold?: (on: boolean) => void;
  say?: string;
  resumeFactor?: boolean;
  askNews?: boolean;
}

type Step =
  { name: "password" } | { name: "code"; confirming: boolean } | { name: "mfa"; factorId: string } | { name: "news" };
type Busy = null | "google" | "password" | "mail" | "check" | "news";

const codeLength = 6;
const messageOf = (e: unknown) =>
  e instanceof Error ? e.message : typeof e === "object" && e && "message" in e ? String(e.message) : String(e);

function GoogleMark() {
  return (
    <svg className="google-mark" width="16" height="16" viewBox="0 0 48 48" aria-hidden="true">
      <path
        fill="#EA4335"
        d="M24 9.5c3.5 0 6.6 1.2 9.1 3.6l6.8-6.8C35.8 2.4 30.3 0 24 0 14.6 0 6.6 5.4 2.7 13.3l7.9 6.2C12.5 13.6 17.8 9.5 24 9.5z"
      />
      <path
        fill="#4285F4"
        d="M46.1 24.5c0-1.6-.1-3.1-.4-4.5H24v9h12.4c-.5 2.9-2.2 5.3-4.6 7l7.2 5.6c4.2-3.9 7.1-9.7 7.1-17.1z"
      />
      <path
        fill="#FBBC05"
        d="M10.6 28.7c-.5-1.4-.8-3-.8-4.7s.3-3.2.8-4.7l-7.9-6.2C1 16.6 0 20.2 0 24s1 7.4 2.7 10.7l7.9-6z"
      />
      <path
        fill="#34A853"
        d="M24 48c6.5 0 11.9-2.1 15.9-5.8l-7.2-5.6c-2.1 1.4-4.9 2.3-8.7 2.3-6.2 0-11.5-4.1-13.4-9.8l-7.9 6C6.6 42.6 14.6 48 24 48z"
      />
    </svg>
  );
}

// A legal document's page on the site, opened in the browser.
function PageLink({ which, title }: { which: LegalWhich; title: string }) {
  return (
    <button type="button" className="linky" onClick={() => void openUrl(legalPageUrl(which)).catch(() => {})}>
      {title}
    </button>
  );
}

export function SignInForm({ onDone, onHold = () => {}, say, resumeFactor = false, askNews = false }: SignInFormProps) {
  const [step, setStep] = useState<Step>({ name: "password" });
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [code, setCode] = useState("");
  const [agreed, setAgreed] = useState(false);
  const [news, setNews] = useState(false);
  const [nudged, setNudged] = useState(false);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    setPendingAcceptance(false);
    if (resumeFactor) {
      void verifiedTotpFactor().then((factorId) => {
        if (factorId && live.current) setStep({ name: "mfa", factorId });
      });
    }
    return () => {
      live.current = false;
    };
  }, [resumeFactor]);

  const go = (next: Step) => {
    setCode("");
    setStep(next);
  };

  // Every action: the error cleared, the form busy, a failure's message shown.
  const act = async (kind: Exclude<Busy, null>, action: () => Promise<void>) => {
    setError(null);
    setBusy(kind);
    try {
      await action();
    } catch (e) {
      if (live.current) setError(messageOf(e));
    } finally {
      if (live.current) setBusy(null);
    }
  };

  const finish = async () => {
    if (await needsSecondFactor()) {
      const factorId = await verifiedTotpFactor();
      if (factorId) return go({ name: "mfa", factorId });
    }
    onDone();
  };

  // After a code or Google: a new account is asked about news once, while the gate is held.
  const afterSignIn = async () => {
    void reportLegalAcceptance("desktop-signin");
    if (askNews && (await isNewAccount())) return go({ name: "news" });
    await finish();
    onHold(false);
  };

  const held = async (action: () => Promise<void>) => {
    try {
      await action();
    } catch (e) {
      onHold(false);
      throw e;
    }
  };

  const submitPassword = () =>
    act("password", async () => {
      setPendingAcceptance(true);
      const outcome = await passwordStep(email, password);
      if (outcome.kind === "error") throw new Error(outcome.message);
      if (outcome.kind === "code") return go({ name: "code", confirming: true });
      void reportLegalAcceptance("desktop-signin");
      await finish();
    });

  const mailCode = () =>
    act("mail", async () => {
      if (!email.trim()) throw new Error("Type your email address first.");
      if (!agreed) throw new Error("Agree to the Terms of Service and the Privacy Policy first.");
      setPendingAcceptance(true);
      await sendSignInCode(email);
      go({ name: "code", confirming: false });
    });

  const google = () => {
    if (!agreed) return setNudged(true);
    return act("google", () =>
      held(async () => {
        setPendingAcceptance(true);
        await googleSignIn(email);
        onHold(true);
        await afterSignIn();
      }),
    );
  };

  const submitCode = () =>
    act("check", () =>
      held(async () => {
        onHold(true);
        await verifySignInCode(email, code);
        await afterSignIn();
      }),
    );

  const submitNews = () =>
    act("news", async () => {
      try {
        if (news) await optInNewsletter().catch(() => {});
        await finish();
      } finally {
        onHold(false);
      }
    });

  const submitFactor = (factorId: string) =>
    act("check", async () => {
      await verifyTotpCode(factorId, code);
      onDone();
    });

  const onSubmit = (e: FormEvent) => {
    e.preventDefault();
    if (busy) return;
    if (step.name === "password") void submitPassword();
    else if (step.name === "code") void submitCode();
    else if (step.name === "mfa") void submitFactor(step.factorId);
    else void submitNews();
  };

  const host = siteHost();
  const showHint = error !== null && /credential|password/i.test(error);
  const codeField = (
    <input
      className="ti signin-code"
      value={code}
      placeholder="123456"
      inputMode="numeric"
      autoComplete="one-time-code"
      autoFocus
      maxLength={12}
      onChange={(e) => setCode(e.target.value)}
    />
  );

  return (
    <form className="signin-form" onSubmit={onSubmit} noValidate>
      <p className="signin-say">{say ?? "Sign in to share a production for review."}</p>

      {step.name === "password" && (
        <>
          <button
            type="button"
            className="btn-ghost signin-google"
            disabled={busy !== null}
            onClick={() => void google()}
          >
            <GoogleMark />
            {busy === "google" ? "Waiting for your browser" : "Continue with Google"}
          </button>
          {nudged && !agreed && <div className="signin-nudge">Agree to the Terms first.</div>}
          <div className="signin-or" aria-hidden="true">
            <span>or</span>
          </div>
          <label className="signin-field">
            <span>Email</span>
            <input
              className="ti"
              type="email"
              value={email}
              placeholder="dana.okafor@example.com"
              autoComplete="username"
              onChange={(e) => setEmail(e.target.value)}
            />
          </label>
          <label className="signin-field">
            <span>Password</span>
            <input
              className="ti"
              type="password"
              value={password}
              autoComplete="current-password"
              onChange={(e) => setPassword(e.target.value)}
            />
          </label>
          <div className={nudged && !agreed ? "check signin-agree nudged" : "check signin-agree"}>
            <input
              id="signin-agree"
              type="checkbox"
              checked={agreed}
              onChange={(e) => {
                setAgreed(e.target.checked);
                if (!e.target.checked) setPendingAcceptance(false);
                else setNudged(false);
              }}
            />
            <label htmlFor="signin-agree">I agree to the</label> <PageLink which="terms" title="Terms of Service" />{" "}
            <label htmlFor="signin-agree">and the</label> <PageLink which="privacy" title="Privacy Policy" />
          </div>
          <button
            type="submit"
            className="btn-primary signin-submit"
            disabled={busy !== null || !agreed || !email.trim() || !password}
          >
            {busy === "password" ? "Signing in" : "Sign in"}
          </button>
          <button
            type="button"
            className="linkbtn signin-alt"
            disabled={busy !== null || !agreed}
            onClick={() => void mailCode()}
          >
            Email me a code instead
          </button>
        </>
      )}

      {step.name === "code" && (
        <>
          <label className="signin-label">
            {step.confirming ? "New account. " : ""}Enter the code we mailed to {email.trim()}.
          </label>
          {codeField}
          <button
            type="submit"
            className="btn-primary signin-submit"
            disabled={busy !== null || code.trim().length < codeLength}
          >
            {busy === "check" ? "Checking" : step.confirming ? "Create account" : "Sign in"}
          </button>
          <button
            type="button"
            className="linkbtn signin-alt"
            disabled={busy !== null}
            onClick={() => go({ name: "password" })}
          >
            {step.confirming ? "Back" : "Use a password instead"}
          </button>
        </>
      )}

      {step.name === "mfa" && (
        <>
          <label className="signin-label">Enter the code from your authenticator app.</label>
          {codeField}
          <button
            type="submit"
            className="btn-primary signin-submit"
            disabled={busy !== null || code.trim().length < codeLength}
          >
            {busy === "check" ? "Checking" : "Continue"}
          </button>
          <p className="signin-note">Lost your phone? Use a recovery code at {host}/account.</p>
        </>
      )}

      {step.name === "news" && (
        <>
          <label className="check">
            <input type="checkbox" checked={news} onChange={(e) => setNews(e.target.checked)} />
            Send me product news. At most once a month.
          </label>
          <button type="submit" className="btn-primary signin-submit" disabled={busy !== null}>
            {busy === "news" ? "Saving" : "Continue"}
          </button>
        </>
      )}

      {error && (
        <div className="signin-error" role="alert">
          {error}
          {showHint && (
            <div className="signin-hint">
              Never set a password? Use a code. You can set one afterwards at {host}/account.
            </div>
          )}
        </div>
      )}
    </form>
  );
}
