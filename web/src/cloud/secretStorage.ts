// The signed-in session kept in the desktop keyring through the host, as the
// client library's storage adapter. Where no keyring answers, the host keeps
// the value in memory for the run and says it is not persistent.
import { invoke } from "../shell/invoke";

let persistent: boolean | null = null;

export const keyringStorage = {
  async getItem(key: string): Promise<string | null> {
    const answer = await invoke<{ value: string | null; persistent: boolean }>("secret_read", { key });
    persistent = answer.persistent;
    return answer.value;
  },
  async setItem(key: string, value: string): Promise<void> {
    persistent = (await invoke<{ persistent: boolean }>("secret_write", { key, value })).persistent;
  },
  async removeItem(key: string): Promise<void> {
    persistent = (await invoke<{ persistent: boolean }>("secret_write", { key, value: null })).persistent;
  },
};

/** Whether the last keyring answer said the session outlives the run; null before any answer. */
export function keyringPersistent(): boolean | null {
  return persistent;
}
