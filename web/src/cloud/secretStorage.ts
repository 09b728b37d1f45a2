// The client library's session storage inside the desktop application: the
// desktop keyring through the host, so the session (its refresh token too)
// never sits in the web view's local storage. Where no keyring answers, the
// host keeps it in memory and the user stays signed in until quitting.
import { invoke } from "../shell/invoke";

interface SecretRead {
  value: string | null;
  persistent: boolean;
}

let persistent: boolean | null = null;

/** Whether the last answer came from the keyring; null before any. */
export function keyringPersistent(): boolean | null {
  return persistent;
}

async function write(key: string, value: string | null): Promise<void> {
  const answer = await invoke<{ persistent: boolean }>("secret_write", { key, value });
  persistent = answer.persistent;
}

export const keyringStorage = {
  async getItem(key: string): Promise<string | null> {
    const answer = await invoke<SecretRead>("secret_read", { key });
    persistent = answer.persistent;
    return answer.value ?? null;
  },
  setItem: (key: string, value: string): Promise<void> => write(key, value),
  removeItem: (key: string): Promise<void> => write(key, null),
};
