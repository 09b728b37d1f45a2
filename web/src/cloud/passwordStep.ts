// What the sign-in form's password step does with an address and a password:
// sign in; an address waiting for its code gets a new one; a wrong password
// for an address with no account makes the account, when the password is fit.
import { passwordMinLength, passwordSignIn, passwordSignUp, sendSignInCode } from "./auth";

export type PasswordOutcome =
  { kind: "signedIn" } | { kind: "code"; confirming: true } | { kind: "error"; message: string };

export const wrongCredentialsText = "Wrong email or password.";
export const shortPasswordText = `Wrong email or password. A new account needs a password of ${passwordMinLength} characters or more.`;
export const breachedPasswordText =
  "Wrong email or password. For a new account, that password is known from a data breach: choose another.";

interface AuthFailure {
  code?: string;
  message?: string;
}

const failure = (e: unknown): AuthFailure => (e && typeof e === "object" ? (e as AuthFailure) : { message: String(e) });
const messageOf = (e: unknown) => failure(e).message ?? String(e);

export function isWrongCredentials(e: unknown): boolean {
  const f = failure(e);
  return f.code === "invalid_credentials" || /invalid login credentials/i.test(f.message ?? "");
}

const unfitPassword = (e: AuthFailure) => /pwned|breach|weak/i.test(`${e.code ?? ""} ${e.message ?? ""}`);

export async function passwordStep(email: string, password: string): Promise<PasswordOutcome> {
  try {
    await passwordSignIn(email, password);
    return { kind: "signedIn" };
  } catch (e) {
    if (failure(e).code === "email_not_confirmed") {
      await sendSignInCode(email);
      return { kind: "code", confirming: true };
    }
    if (!isWrongCredentials(e)) return { kind: "error", message: messageOf(e) };
  }
  if (password.length < passwordMinLength) return { kind: "error", message: shortPasswordText };
  let made: boolean;
  try {
    made = await passwordSignUp(email, password);
  } catch (e) {
    return { kind: "error", message: unfitPassword(failure(e)) ? breachedPasswordText : messageOf(e) };
  }
  return made ? { kind: "code", confirming: true } : { kind: "error", message: wrongCredentialsText };
}
