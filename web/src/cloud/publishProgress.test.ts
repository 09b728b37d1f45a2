import type { PublishProgress } from "./publish";
import { publishProgressText } from "./publishProgress";

describe("publish progress", () => {
  it.each<[PublishProgress, string]>([
    [{ phase: "preparing", frame: 0, total: 0 }, "Getting the production ready · 2%"],
    [{ phase: "encoder", frame: 0, total: 0 }, "Downloading the encoder · first export only · 4%"],
    [{ phase: "rendering", frame: 0, total: 0 }, "Rendering the review copy · 4%"],
    [{ phase: "rendering", frame: 50, total: 100 }, "Rendering the review copy · 44%"],
    [{ phase: "rendering", frame: 1, total: 3 }, "Rendering the review copy · 31%"],
    [{ phase: "rendering", frame: 150, total: 100 }, "Rendering the review copy · 84%"],
    [{ phase: "rendering", frame: -5, total: 100 }, "Rendering the review copy · 4%"],
    [{ phase: "uploading", frame: 0, total: 0 }, "Uploading · 84%"],
    [{ phase: "recording", frame: 0, total: 0 }, "Recording the version · 94%"],
    [{ phase: "done", frame: 0, total: 0 }, "Done · 100%"],
  ])("%o → %s", (p, text) => expect(publishProgressText(p)).toBe(text));
});
