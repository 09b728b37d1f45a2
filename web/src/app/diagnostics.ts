// The problem report's attachment: application and system versions, the open
// production's output settings and the recent error texts, as plain text.
import type { RollConfig } from "../model/roll";
import { invoke } from "../shell/invoke";
import { app } from "../shell/services";
import { appVersion } from "../store/updates";
import { diagnosticsConfig } from "../ui/problemEntry";
import { recentErrorTexts, type RecordedError } from "./errorTexts";

export const problemAttachedLimit = 3000;

export interface DiagnosticsRecord {
  app: string;
  system: string;
  production: string | null;
  errors: RecordedError[];
}

// Rounded to `decimals` (a half away from zero), in its shortest form.
export function formatDiagnosticNumber(value: unknown, decimals = 0): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "?";
  // Shifting through the exponent keeps 1.005 at 1.005 rather than 1.00499….
  const shifted = Math.round(Number(`${Math.abs(value)}e${decimals}`));
  const rounded = Number(`${shifted}e-${decimals}`) * Math.sign(value);
  return String(rounded === 0 ? 0 : rounded);
}

export function describeRollConfig(config: RollConfig): string {
  const parts = [
    `${formatDiagnosticNumber(config.width)} × ${formatDiagnosticNumber(config.height)}`,
    `${formatDiagnosticNumber(config.fps, 3)} fps`,
  ];
  const speed = config.speed as RollConfig["speed"] | undefined;
  if (speed?.kind === "pixelsPerFrame") parts.push(`${formatDiagnosticNumber(speed.pixelsPerFrame)} px a frame`);
  else if (speed?.kind === "pixelsPerSecond")
    parts.push(`${formatDiagnosticNumber(speed.pixelsPerSecond, 2)} px a second`);
  else if (speed?.kind === "targetRuntime") parts.push(`runtime ${formatDiagnosticNumber(speed.seconds)} s`);
  parts.push(config.background === null ? "transparent" : "solid background");
  return parts.join(" · ");
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatErrorTime(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

export function formatDiagnostics(record: DiagnosticsRecord): string {
  const lines = [`App: ${record.app}`, `System: ${record.system}`];
  if (record.production !== null) lines.push(`Production: ${record.production}`);
  lines.push(record.errors.length ? "Recent errors:" : "Recent errors: none");
  for (const e of record.errors) lines.push(`  ${formatErrorTime(e.at)}  ${e.text}`);
  return lines.join("\n");
}

export async function buildDiagnostics(): Promise<string> {
  const [version, system] = await Promise.all([
    appVersion() ? Promise.resolve(appVersion()) : app.version().catch(() => ""),
    invoke<string | null>("macos_version").catch(() => null),
  ]);
  let production: string | null = null;
  try {
    const config = diagnosticsConfig();
    if (config) production = describeRollConfig(config);
  } catch {
    production = null;
  }
  return formatDiagnostics({
    app: `Orvane ${version || "unknown"} for Linux`,
    // The system's own name comes with its version (such as "Debian GNU/Linux 12 (bookworm)").
    system: system || "Linux unknown",
    production,
    errors: recentErrorTexts(),
  });
}

// The diagnostics, then as much of the extra text as fits in whole lines.
export function appendAttachment(diagnostics: string, extra?: string | null): string {
  if (!extra) return diagnostics;
  const room = problemAttachedLimit - diagnostics.length - 2;
  // One character of room cannot hold even the "…" line after its line feed.
  if (room < 2) return diagnostics;
  if (extra.length <= room) return `${diagnostics}\n\n${extra}`;
  const taken: string[] = [];
  let length = 0; // each line counted with its line feed
  for (const line of extra.split("\n")) {
    if (length + line.length + 1 > room - 2) break;
    taken.push(line);
    length += line.length + 1;
  }
  return `${diagnostics}\n\n${taken.join("\n")}\n…`;
}
