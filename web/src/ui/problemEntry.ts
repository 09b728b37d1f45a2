// The problem report's entry points for every screen: its texts, the window
// event that opens it, the draft kept between openings, and the registered
// source of the open production's settings for its diagnostics.
import type { RollConfig } from "../model/roll";

export const problemReportText = {
  menu: "Report a problem",
  title: "Report a problem",
  what: "What happened?",
  attached: "What's attached",
  attachedNote: "Sent only when you press Send. Edit or delete anything.",
  email: "Your email",
  send: "Send",
  sending: "Sending",
  sent: "Sent. Thank you.",
  close: "Close",
  cancel: "Cancel",
  needText: "Say what happened first",
  needEmail: "Add an address to reply to",
  offline: "Could not send. Your text is kept here.",
} as const;

export const problemEvent = "ov:problem";

// Outlives the dialog: closing keeps it, a sent report empties it.
export const problemDraft = { message: "", email: "" };

export function openProblemReport(): void {
  window.dispatchEvent(new Event(problemEvent));
}

type DiagnosticsSource = () => RollConfig | null;
let diagnosticsSource: DiagnosticsSource | null = null;

export function setDiagnosticsSource(source: DiagnosticsSource): () => void {
  diagnosticsSource = source;
  return () => {
    if (diagnosticsSource === source) diagnosticsSource = null;
  };
}

// The open production's settings, or null without a source or production.
export function diagnosticsConfig(): RollConfig | null {
  return diagnosticsSource?.() ?? null;
}
