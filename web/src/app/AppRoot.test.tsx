// @vitest-environment jsdom
// The root as mounted, under strict mode, with the hosted-service module faked
// so that the configured rows can be seen: which screen shows, and whether
// File > Open is heard.
import { mount, settle } from "../ui/testRender";
import { openFileEvent } from "../shell/windowEvents";
import { blankRoll, newDefaultRollConfig, type Roll } from "../model/roll";
import type { OpsDeps } from "./productionOps";
import { AppRoot } from "./AppRoot";

const fake = vi.hoisted(() => ({
  configured: false,
  session: null as null | { access_token: string; user: { id: string } },
  loading: false,
  needs: false,
  legal: true,
}));

vi.mock("../cloud", async (real) => ({
  ...(await real<typeof import("../cloud")>()),
  get cloudConfigured() {
    return fake.configured;
  },
  useSession: () => ({ session: fake.session, loading: fake.loading }),
  needsSecondFactor: async () => fake.needs,
  hasAcceptedLegal: async () => fake.legal,
}));

function deps(): OpsDeps {
  return {
    listProductions: vi.fn(async () => []),
    readProduction: vi.fn(),
    saveProduction: vi.fn(async () => 1),
    deleteProduction: vi.fn(),
    importProductionFile: vi.fn(async () => ({ name: "Imported", roll: blankRoll(newDefaultRollConfig()) as Roll })),
    newDocumentId: () => "p1",
    buildNewRoll: vi.fn(),
    readCloudLinkRaw: async () => null,
    loadCloudLink: async () => null,
    downloadPictures: async () => 0,
    autoPutOnline: async () => {},
    linkToCloudProject: async () => {},
    renameCloudProduction: async () => false,
    fitMainWindow: vi.fn(async () => {}),
    flushPendingEdits: async () => {},
    showError: vi.fn(async () => null),
    now: () => 1,
  };
}

const screenText = () => document.body.textContent ?? "";

describe("the root as mounted", () => {
  beforeEach(() => {
    Object.assign(fake, { configured: false, session: null, loading: false, needs: false, legal: true });
    document.body.innerHTML = "";
  });

  it("without a hosted service: home, one File > Open listener under strict mode, one fit at the home size", async () => {
    const d = deps();
    const m = mount(<AppRoot deps={d} />);
    await settle();
    expect(screenText()).toContain("Nothing yet");
    window.dispatchEvent(new Event(openFileEvent));
    await settle();
    expect(d.importProductionFile).toHaveBeenCalledTimes(1);
    // The editor shows the production's name in its name field.
    expect(document.querySelector<HTMLInputElement>("input[aria-label='Production name']")?.value).toBe("Imported");
    expect(vi.mocked(d.fitMainWindow).mock.calls).toEqual([
      [{ width: 1200, height: 730 }],
      [{ width: 1440, height: 900 }],
    ]);
    m.unmount();
  });

  it("configured, a stored session needing its second factor: the account gate asks for it, and File > Open is ignored", async () => {
    Object.assign(fake, { configured: true, session: { access_token: "t1", user: { id: "u1" } }, needs: true });
    const d = deps();
    const m = mount(<AppRoot deps={d} />);
    await settle();
    expect(screenText()).toContain("One more step");
    window.dispatchEvent(new Event(openFileEvent));
    await settle();
    expect(d.importProductionFile).not.toHaveBeenCalled();
    m.unmount();
  });

  it("configured and signed out: the sign-in gate; configured, signed in, terms not accepted: the legal gate", async () => {
    Object.assign(fake, { configured: true });
    let m = mount(<AppRoot deps={deps()} />);
    await settle();
    expect(screenText()).toContain("Sign in");
    m.unmount();
    Object.assign(fake, { session: { access_token: "t1", user: { id: "u1" } }, legal: false });
    m = mount(<AppRoot deps={deps()} />);
    await settle();
    expect(screenText()).toContain("Before you carry on");
    m.unmount();
  });

  it("configured while the session is read: the empty placeholder", async () => {
    Object.assign(fake, { configured: true, loading: true });
    const m = mount(<AppRoot deps={deps()} />);
    await settle();
    expect(document.querySelector(".home")?.childElementCount).toBe(0);
    m.unmount();
  });
});
