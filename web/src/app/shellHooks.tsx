// Start-up steps and window-wide hosts that the application menu, the updater
// and the problem report provide. Until they are built each step does nothing
// and each host draws nothing, so the boot order stands as it will run.

// Records the error texts shown on the page for a later problem report.
export function watchErrorTexts(_root: HTMLElement): void {}

// Builds the application menu; resolves when done, with or without success.
export async function buildAppMenu(): Promise<void> {}

// Starts checking for updates.
export function startUpdater(): void {}

// The update notices, over every screen.
export function UpdateNotices() {
  return null;
}

// The problem report dialog, over every screen.
export function ProblemReportHost() {
  return null;
}
