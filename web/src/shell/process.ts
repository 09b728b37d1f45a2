// Ending and restarting the application through the shell's process service.
// Quitting commits pending edits first; a refused exit rejects.
import { flushPendingEdits } from "./edits";
import { invoke } from "./invoke";

export function exitApp(code = 0): Promise<null> {
  return invoke<null>("plugin:process|exit", { code });
}

export async function quitApp(): Promise<void> {
  await flushPendingEdits();
  await exitApp(0);
}

export async function restartApp(): Promise<void> {
  await invoke<null>("plugin:process|restart");
}
