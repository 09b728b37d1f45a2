import { afterEach, describe, expect, it, vi } from "vitest";
import { loadLegalAcceptance, parseLegalAcceptance, storeLegalAcceptance } from "./legalRecord";

afterEach(() => vi.unstubAllGlobals());

describe("the legal record", () => {
  it("keeps entries with both versions, filling the other fields", () => {
    const text = JSON.stringify({
      accounts: {
        local: { terms: "1.16", privacy: "1.25", acceptedAt: 5, appVersion: "0.1.4" },
        u1: { terms: "1.16" },
        u2: { terms: "1.16", privacy: "1.25", acceptedAt: "yesterday" },
        u3: "yes",
      },
    });
    expect(parseLegalAcceptance(text)).toEqual({
      accounts: {
        local: { terms: "1.16", privacy: "1.25", acceptedAt: 5, appVersion: "0.1.4" },
        u2: { terms: "1.16", privacy: "1.25", acceptedAt: 0, appVersion: "" },
      },
    });
  });

  it.each([null, "", "{", "[]", '{"accounts":[]}', '{"accounts":null}', "null"])(
    "reads %j as nothing accepted",
    (text) => {
      expect(parseLegalAcceptance(text)).toEqual({ accounts: {} });
    },
  );

  it("uses local storage outside the desktop application", async () => {
    const kept = new Map<string, string>();
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => kept.get(k) ?? null,
      setItem: (k: string, v: string) => void kept.set(k, v),
    });
    const record = { accounts: { local: { terms: "1", privacy: "2", acceptedAt: 3, appVersion: "dev" } } };
    await storeLegalAcceptance(record);
    expect(JSON.parse(kept.get("ov.legal")!)).toEqual(record);
    expect(await loadLegalAcceptance()).toEqual(record);
  });
});
