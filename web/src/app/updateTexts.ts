// What the menu's update item and the About sheet say for each update state.
import type { UpdateState } from "../store/updates";

export function updateItemLabel(state: UpdateState): { text: string; enabled: boolean } {
  switch (state.kind) {
    case "misplaced":
      return { text: "Move to Your Applications Folder to Update", enabled: true };
    case "failed":
      return state.stage === "install"
        ? { text: "Update Failed", enabled: true }
        : { text: "Check for Updates", enabled: true };
    case "checking":
      return { text: "Checking for Updates", enabled: false };
    case "downloading":
    case "waiting":
      return { text: "Downloading Update", enabled: false };
    case "ready":
      return { text: `Restart to Update to ${state.version}`, enabled: true };
    default:
      return { text: "Check for Updates", enabled: true };
  }
}

export function updateStatusText(state: UpdateState): string {
  switch (state.kind) {
    case "checking":
      return "Checking for updates";
    case "downloading":
      return state.percent === null
        ? `Downloading ${state.version}`
        : `Downloading ${state.version} · ${state.percent}%`;
    case "waiting":
      return `${state.version} installs when the current work finishes`;
    case "ready":
      return `Version ${state.version} is ready`;
    case "current":
      return "Up to date";
    case "misplaced":
      return `Move Orvane to a folder of yours to update to ${state.version}`;
    case "failed":
      return state.stage === "install" ? "The update couldn't be installed" : "Couldn't check for updates";
    case "unavailable":
      return "Updates are checked in the installed app";
    case "idle":
      return "";
  }
}
