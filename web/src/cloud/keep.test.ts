import type { Roll } from "../model/roll";
import { keepLocalExtras, keepLocalIntake } from "./keep";

const sources = (file: string) => ({ files: [{ name: file, hash: file }], people: [], events: [], notes: [] });
const roll = (extra: Partial<Roll>): Roll => ({ blocks: [], ...extra }) as unknown as Roll;
const fileNames = (r: Roll) => (r.sources as { files: { name: string }[] }).files.map((f) => f.name);

describe("keeping this computer's records across a replaced roll", () => {
  const current = roll({ intake: { mine: 1 }, musicNotes: { cue: "here" } as never, sources: sources("local.pdf") });

  it("gives a restored version without an intake the current intake, notes and both sources", () => {
    const restored = keepLocalIntake(current, roll({ sources: sources("old.pdf") }));
    expect(restored.intake).toEqual({ mine: 1 });
    expect(restored.musicNotes).toEqual({ cue: "here" });
    expect(fileNames(restored)).toEqual(["local.pdf", "old.pdf"]);
    const own = roll({ intake: { theirs: 1 } });
    expect(keepLocalIntake(current, own)).toBe(own);
    expect(keepLocalIntake(roll({}), roll({})).sources).toBeUndefined();
  });

  it("takes the newer copy with this computer's intake and notes, its sources after the copy's", () => {
    const taken = keepLocalExtras(
      current,
      roll({ sources: sources("cloud.pdf"), musicNotes: { cue: "cloud" } as never }),
    );
    expect(taken.intake).toEqual({ mine: 1 });
    expect(taken.musicNotes).toEqual({ cue: "here" });
    expect(fileNames(taken)).toEqual(["cloud.pdf", "local.pdf"]);
  });
});
