// Whether the page runs inside the desktop application's own window (served
// from its app scheme) rather than in a plain browser or a test page.
export function inDesktopShell(): boolean {
  return typeof location !== "undefined" && location.protocol === "app:";
}
