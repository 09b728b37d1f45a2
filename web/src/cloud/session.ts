// The session as React sees it: read once (the stored one while offline),
// then kept current by the client library's authentication events.
import { useEffect, useState } from "react";
import { backendClient, getSessionOrOffline, type Session } from "./client";

export function useSession(): { session: Session | null; loading: boolean } {
  const [state, setState] = useState<{ session: Session | null; loading: boolean }>(() => ({
    session: null,
    loading: backendClient() !== null,
  }));
  useEffect(() => {
    const c = backendClient();
    if (!c) return;
    let live = true;
    void getSessionOrOffline().then(({ session }) => live && setState({ session, loading: false }));
    const { data } = c.auth.onAuthStateChange((event, session) => {
      if (event !== "INITIAL_SESSION" && live) setState({ session, loading: false });
    });
    return () => {
      live = false;
      data.subscription.unsubscribe();
    };
  }, []);
  return state;
}
