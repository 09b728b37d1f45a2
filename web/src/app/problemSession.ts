// Who is signed in, as the problem report needs it: whether to ask for an
// address, and the bearer token, asked when Send is pressed and sent only to
// the product's own site.
import { backendClient, siteBase } from "../cloud";
import { problemSource, sendProblemReport, type ProblemReport } from "./problemReport";

export async function sessionAccessToken(): Promise<string | null> {
  try {
    const client = backendClient();
    if (!client) return null;
    const { data } = await client.auth.getSession();
    return data.session?.access_token || null;
  } catch {
    return null;
  }
}

export async function isSignedIn(): Promise<boolean> {
  return (await sessionAccessToken()) !== null;
}

export async function submitProblemReport(report: ProblemReport): Promise<string | null> {
  return sendProblemReport(siteBase, await sessionAccessToken(), { ...report, source: problemSource });
}
