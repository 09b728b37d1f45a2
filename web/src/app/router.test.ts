import { decideScreen, fileOpenReady, type RouteInput } from "./router";

const base: RouteInput = {
  cloudConfigured: true,
  productionOpen: false,
  hasSession: true,
  sessionLoading: false,
  holding: false,
  factor: "ok",
  gateUp: false,
  legalAccepted: true,
};

describe("the screen the root shows", () => {
  it.each<[string, Partial<RouteInput>, string, boolean]>([
    // screen, gate up afterwards
    [
      "no hosted service: home once the terms are accepted",
      { cloudConfigured: false, hasSession: false, factor: "checking" },
      "home",
      false,
    ],
    [
      "no hosted service: the legal gate when they are not",
      { cloudConfigured: false, hasSession: false, legalAccepted: false },
      "legal",
      false,
    ],
    [
      "no hosted service: the placeholder while the legal answer is out",
      { cloudConfigured: false, legalAccepted: null },
      "placeholder",
      false,
    ],
    [
      "no hosted service, a production open: the editor",
      { cloudConfigured: false, productionOpen: true, legalAccepted: null },
      "editor",
      false,
    ],
    ["the session is being read: the placeholder", { sessionLoading: true, hasSession: false }, "placeholder", false],
    ["no session: the account gate", { hasSession: false, factor: "checking" }, "account", true],
    ["a stored session while its factor is asked for: the placeholder", { factor: "checking" }, "placeholder", false],
    ["a session that needs its second factor: the account gate", { factor: "needed" }, "account", true],
    [
      "right after a sign-in the gate stays up while the factor is asked for",
      { factor: "checking", gateUp: true },
      "account",
      true,
    ],
    ["the sign-in form holds the gate", { holding: true, gateUp: true }, "account", true],
    ["signed in, factor given, terms accepted: home, and the gate comes down", { gateUp: true }, "home", false],
    ["signed in, terms not accepted: the legal gate", { legalAccepted: false }, "legal", false],
    ["signed in, legal answer out: the placeholder", { legalAccepted: null }, "placeholder", false],
    [
      "signed out while a production is open: still the editor",
      { productionOpen: true, hasSession: false, factor: "checking" },
      "editor",
      false,
    ],
    [
      "a production open with the gate's flag left up: the flag is kept",
      { productionOpen: true, gateUp: true },
      "editor",
      true,
    ],
  ])("%s", (_, change, screen, gateUp) => {
    expect(decideScreen({ ...base, ...change })).toEqual({ screen, gateUp });
  });
});

describe("whether File > Open is heard", () => {
  it.each<[string, Partial<RouteInput>, boolean]>([
    ["without a hosted service, always", { cloudConfigured: false, hasSession: false, legalAccepted: null }, true],
    ["past both gates", {}, true],
    ["at the account gate", { hasSession: false }, false],
    ["while the factor is due", { factor: "needed" }, false],
    ["at the legal gate", { legalAccepted: false }, false],
  ])("%s", (_, change, ready) => {
    expect(fileOpenReady({ ...base, ...change })).toBe(ready);
  });
});
