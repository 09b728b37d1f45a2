// Ending and restarting the application through the shell's process service.
// Quitting commits pending edits first; a refused exit rejects.
import { flushPendingEdits } from "./edits";
import { invoke } from "./invoke";

export async function quitApp(): Promise<void> {
  await flushPendingEdits();
  await invoke<null>("plugin:process|exit", { code: 0 });
}

export async function restartApp(): Promise<void> {
  await invoke<null>("plugin:process|restart");
}
