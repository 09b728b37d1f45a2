// @vitest-environment jsdom
// The legal gate as a person meets it: the summaries first, each document on
// its tab, and "I agree" only once ticked, recording for the given account.
import { loadLegalAcceptance } from "../../cloud/legalRecord";
import { byText, click, mount, settle } from "../testRender";
import { LegalGate } from "./LegalGate";

describe("the legal gate", () => {
  it("shows the summaries, the two documents, and records the agreement for the account", async () => {
    localStorage.clear();
    const accepted = vi.fn();
    const m = mount(<LegalGate account="user-7" onAccepted={accepted} />);
    const text = () => document.body.textContent ?? "";
    expect(text()).toContain("Version 1.16 of the terms, 1.25 of the policy.");
    expect(text()).toContain("The Terms of Service, in short");
    expect(text()).toContain("The Privacy Policy, in short");
    click(byText("Privacy Policy") ?? null);
    expect(document.querySelectorAll(".legal-privacy .legal-section")).toHaveLength(13);
    click(byText("Terms of Service") ?? null);
    expect(document.querySelectorAll(".legal-terms .legal-conspicuous").length).toBeGreaterThan(0);

    expect(byText("I agree")?.hasAttribute("disabled")).toBe(true);
    click(document.querySelector(".legal-gate-foot input[type=checkbox]"));
    click(byText("I agree") ?? null);
    for (let i = 0; i < 50 && accepted.mock.calls.length === 0; i++) await settle();
    expect(accepted).toHaveBeenCalledTimes(1);
    expect(Object.keys((await loadLegalAcceptance()).accounts)).toEqual(["user-7"]);
    m.unmount();
  });
});
