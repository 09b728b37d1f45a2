// @vitest-environment jsdom
import { act } from "react";
import { describe, expect, it } from "vitest";
import { newRollConfig } from "../model/roll";
import { buildNewRoll } from "../model/templates";
import type { IntakeReader } from "../reading/intakeReader";
import type { FileRead, IntakeFile } from "../reading/intakeTypes";
import { sha256Hex } from "../reading/fileKind";
import { mount, settleUntil } from "../ui/testRender";
import { useWizardIntake, type WizardIntake } from "./useWizardIntake";

const enc = (s: string) => new TextEncoder().encode(s);

/** Reads "role|name" lines; the read id is the bytes' hash, as the real reader's is. */
const reader: IntakeReader = {
  async read(files) {
    return Promise.all(
      files.map(async (f): Promise<FileRead> => {
        const bytes = typeof f.bytes === "function" ? await f.bytes() : f.bytes;
        const text = new TextDecoder().decode(bytes);
        const credits = text
          .split("\n")
          .filter(Boolean)
          .map((line, row) => {
            const [role, name] = line.split("|");
            return { row, kind: "crew" as const, role, name, department: "ELECTRIC", departmentFrom: "title" as const };
          });
        return {
          id: await sha256Hex(bytes),
          name: f.name,
          kind: "pdf",
          cached: false,
          read: { credits, skipped: [], columns: [], questions: [], structure: [] },
        };
      }),
    );
  },
};

// Files picked in the open dialog carry a name and no modification time.
const picked = (name: string, text: string): IntakeFile => ({ name, bytes: enc(text) });

async function settle(get: () => WizardIntake, want: (w: WizardIntake) => boolean) {
  await settleUntil(() => want(get()));
  return get();
}

describe("useWizardIntake", () => {
  it("reads two days' sheets of one name as two files, and the same bytes twice as one", async () => {
    const base = buildNewRoll({ config: newRollConfig("film"), kind: "files" });
    const hook: { current?: WizardIntake } = {};
    function Host() {
      hook.current = useWizardIntake({ reader, base });
      return null;
    }
    const m = mount(<Host />);
    const get = () => hook.current!;
    act(() => get().take([picked("Call Sheet.pdf", "Gaffer|Rui Santos\n")]));
    await settle(get, (w) => w.made !== null && w.readCount === 1);
    act(() => get().take([picked("Call Sheet.pdf", "Gaffer|Rui Santos\nKey Grip|Ama Boateng\n")]));
    let w = await settle(get, (x) => x.readCount === 2 && x.credits === 2);
    expect([w.readCount, w.credits, w.names]).toEqual([2, 2, ["Call Sheet.pdf", "Call Sheet.pdf"]]);

    act(() => get().take([picked("Copy of Call Sheet.pdf", "Gaffer|Rui Santos\n")]));
    await settle(get, (x) => x.state.phase === "ready" && !x.building);
    w = get();
    expect([w.readCount, w.credits]).toEqual([2, 2]);

    act(() => get().clear());
    expect([get().names, get().made]).toEqual([[], null]);
    m.unmount();
  });
});
