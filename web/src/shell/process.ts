// Ending the application through the shell's process service.
import { invoke } from "./invoke";

export function exitApp(code = 0): Promise<null> {
  return invoke<null>("plugin:process|exit", { code });
}
