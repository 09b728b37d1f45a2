// Which screen fills the main window, decided afresh at every render from the
// hosted service, the session, the second factor, the legal acceptance and
// whether a production is open.

export type Factor = "checking" | "needed" | "ok";
export type Screen = "account" | "placeholder" | "legal" | "editor" | "home";

export interface RouteInput {
  cloudConfigured: boolean;
  productionOpen: boolean;
  hasSession: boolean;
  sessionLoading: boolean;
  holding: boolean;
  factor: Factor;
  // The account gate was shown at the last decision.
  gateUp: boolean;
  // null while undecided.
  legalAccepted: boolean | null;
}

export interface Route {
  screen: Screen;
  gateUp: boolean;
}

export function accountGateDue(i: RouteInput): boolean {
  return (
    !i.sessionLoading && (i.holding || !i.hasSession || i.factor === "needed" || (i.factor === "checking" && i.gateUp))
  );
}

export function decideScreen(i: RouteInput): Route {
  let gateUp = i.gateUp;
  if (!i.productionOpen) {
    if (i.cloudConfigured) {
      if (accountGateDue(i)) return { screen: "account", gateUp: true };
      if (i.sessionLoading || i.factor === "checking") return { screen: "placeholder", gateUp };
      gateUp = false;
    }
    if (i.legalAccepted === null) return { screen: "placeholder", gateUp };
    if (!i.legalAccepted) return { screen: "legal", gateUp };
    return { screen: "home", gateUp };
  }
  return { screen: "editor", gateUp };
}

// File > Open is heard only past both gates.
export function fileOpenReady(
  i: Pick<RouteInput, "cloudConfigured" | "hasSession" | "factor" | "legalAccepted">,
): boolean {
  return !i.cloudConfigured || (i.hasSession && i.factor === "ok" && i.legalAccepted === true);
}
