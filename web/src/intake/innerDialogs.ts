// Dialogs the intake screens open over their own sheet. Every sheet closes on
// Escape, so while one of these is open the sheet under it leaves Escape to it.
export const innerDialogs = ".mp-review, .intake-qdialog, .sfv-overlay";

export const innerDialogOpen = () => typeof document !== "undefined" && document.querySelector(innerDialogs) !== null;
