// The problem report's texts, its kept draft, validation, and the one request
// that sends a report to the product's site. Nothing leaves the machine until
// the user presses Send; the bearer token is never written anywhere.
import { problemReportText } from "../ui/problemEntry";
import { problemAttachedLimit } from "./diagnostics";

export const problemMessageLimit = 4000;
export const problemSource = "linux";

export interface ProblemReport {
  message: string;
  attached: string;
  email: string;
  startedAt: number;
}

export interface ProblemReportRequest {
  kind: "problem";
  message: string;
  attached: string;
  email: string;
  source: string;
  startedAt: number;
  company: string;
}

// The validation text, or null when the report may be sent.
export function problemReportProblem(message: string, email: string, needsEmail: boolean): string | null {
  if (message.trim().length < 2) return problemReportText.needText;
  if (needsEmail && !email.includes("@")) return problemReportText.needEmail;
  return null;
}

export function problemReportRequest(report: ProblemReport & { source: string }): ProblemReportRequest {
  return {
    kind: "problem",
    message: report.message.slice(0, problemMessageLimit),
    attached: report.attached.slice(0, problemAttachedLimit),
    email: report.email ?? "",
    source: report.source,
    startedAt: Math.round(report.startedAt),
    company: "",
  };
}

// Null when the site took it; else the text to show.
export async function sendProblemReport(
  base: string,
  token: string | null,
  report: ProblemReport & { source: string },
): Promise<string | null> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  if (token) headers.Authorization = `Bearer ${token}`;
  let response: Response;
  try {
    response = await fetch(`${base}/api/contact`, {
      method: "POST",
      headers,
      body: JSON.stringify(problemReportRequest(report)),
    });
  } catch {
    return problemReportText.offline;
  }
  if (response.status >= 200 && response.status <= 299) return null;
  try {
    const body: unknown = await response.json();
    if (body && typeof body === "object" && "error" in body && body.error != null) return String(body.error);
  } catch {
    // Not JSON: the same answer as no answer.
  }
  return problemReportText.offline;
}
