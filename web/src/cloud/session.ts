// The session as React sees it: read once (the stored one while offline),
// then kept current by the client library's authentication events.
import { useEffect, useMemo, useState } from "react";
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

/** Who the signed-in person is, as notes and history lines name them: their display name, else their address. */
export function accountOf(session: Session | null): { id: string; name: string } | undefined {
  if (!session) return undefined;
  const named = (session.user.user_metadata as { display_name?: unknown } | undefined)?.display_name;
  return { id: session.user.id, name: typeof named === "string" && named !== "" ? named : (session.user.email ?? "") };
}

/** The signed-in account (undefined while signed out), kept the same object while the person stays the same. */
export function useAccount(): { id: string; name: string } | undefined {
  const account = accountOf(useSession().session);
  const id = account?.id;
  const name = account?.name;
  return useMemo(() => (id === undefined ? undefined : { id, name: name ?? "" }), [id, name]);
}
