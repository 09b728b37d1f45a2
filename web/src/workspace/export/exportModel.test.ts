import { maxNameBytes } from "../../model/fileNames";
import { describe, expect, it } from "vitest";
import {
  checkStartTimecode,
  cleanExportName,
  renderFailureText,
  existingOutputsText,
  exportFormatGroups,
  exportFormats,
  frameSizeProblem,
  progressFigures,
  renderName,
  stopText,
  storedFormat,
  timeLeftText,
  widthHint,
} from "./exportModel";
import type { RenderProgress } from "../../render/renderRoll";

const store = (v: string | null) => ({ getItem: () => v });

describe("format table", () => {
  it("holds the twelve keys the host routes, every group shown", () => {
    expect(exportFormats.map((f) => f.key)).toEqual([
      "prores4444",
      "prores4444xq",
      "prores422hq",
      "prores422",
      "dnxhr",
      "dnxhr_mxf",
      "exr",
      "tiff",
      "dpx",
      "dpx16",
      "png",
      "h264",
    ]);
    for (const g of exportFormatGroups) expect(exportFormats.some((f) => f.group === g.group)).toBe(true);
  });

  it.each([
    ["dpx16", "dpx16"],
    ["h264", "h264"],
    ["prores9999", "prores4444"],
    ["", "prores4444"],
    [null, "prores4444"],
  ])("stored %s → %s", (stored, key) => expect(storedFormat(store(stored))).toBe(key));
});

describe("cleanExportName", () => {
  it.each([
    [".../Credits: Final?", "Credits Final"],
    ["....", "end_credits"],
    ["", "end_credits"],
    ['  a<b>c|d"e*f\\g  ', "a b c d e f g"],
    ["Tide   water\tEnd", "Tide water End"],
    ["..hidden.name", "hidden.name"],
    ["Final v2.1", "Final v2.1"],
  ])("%j → %j", (text, clean) => expect(cleanExportName(text)).toBe(clean));

  it("cuts a long name to whole characters within the byte limit every folder takes", () => {
    const long = cleanExportName(`${"Tidewater ".repeat(30)}End`);
    expect(new TextEncoder().encode(long).length).toBeLessThanOrEqual(maxNameBytes);
    expect(long.endsWith(" ")).toBe(false);
    const wide = cleanExportName("é".repeat(300));
    expect(wide).toBe("é".repeat(maxNameBytes / 2));
  });

  it("a name the folder refuses reads as a sentence, not the encoder's log", () => {
    expect(renderFailureText("[out#0] Error opening output /tmp/x.mov: File name too long")).toBe(
      "The folder would not take a file name this long. Shorten the file name and export again.",
    );
    expect(renderFailureText("The disk is full.")).toBe("The disk is full.");
  });

  it("a blank field renders under the cleaned production name", () => {
    expect(renderName("   ", "Tidewater: Part 1")).toBe("Tidewater Part 1");
    expect(renderName("Cut A", "Tidewater")).toBe("Cut A");
  });
});

describe("checkStartTimecode", () => {
  const writeIt = "Write it as 01:00:00:00.";
  it.each([
    ["01:00:00:00", 24, null],
    [" 01:00:00:23 ", 24, null],
    ["01:00:00:24", 24, "Frames run 00 to 23 at this rate."],
    ["01:00:00:25", 25, "Frames run 00 to 24 at this rate."],
    ["00:00:00:29", 29.97, null],
    ["00:00:00:30", 29.97, "Frames run 00 to 29 at this rate."],
    ["01:00:00;00", 25, "Drop-frame is only for 29.97 and 59.94."],
    ["01:00:00;00", 29.97, null],
    ["01:01:00;00", 29.97, "Drop-frame timecode skips that frame."],
    ["01:01:00;01", 29.97, "Drop-frame timecode skips that frame."],
    ["01:01:00;02", 29.97, null],
    ["01:10:00;00", 29.97, null],
    ["01:01:00;03", 59.94, "Drop-frame timecode skips that frame."],
    ["01:01:00;04", 59.94, null],
    ["01;00:00:00", 24, writeIt],
    ["1:00:00:00", 24, writeIt],
    ["01:00:00:00:00", 24, writeIt],
    ["24:00:00:00", 24, writeIt],
    ["01:60:00:00", 24, writeIt],
    ["01:00:60:00", 24, writeIt],
    ["", 24, writeIt],
  ])("%j at %s fps → %j", (text, fps, message) => expect(checkStartTimecode(text, fps)).toBe(message));
});

describe("frame sizes", () => {
  it.each([
    ["dnxhr", 255, 1080, true],
    ["dnxhr_mxf", 1920, 119, true],
    ["dnxhr", 256, 120, false],
    ["prores4444", 64, 64, false],
  ])("%s at %s×%s refused: %s", (key, w, h, refused) => {
    const text = frameSizeProblem(key, w, h);
    expect(text !== null).toBe(refused);
    if (text) expect(text).toMatch(/^DNxHR HQX( MXF)? needs frames at least 256 wide and 120 high\./);
  });

  it.each([
    ["exr", 1920, true],
    ["prores4444", 1920, true],
    ["prores422hq", 1920, false],
    ["h264", 1920, false],
    ["dpx", 3840, false],
  ])("%s at %s wide asks for UHD: %s", (key, w, shown) => expect(widthHint(key, w) !== null).toBe(shown));
});

describe("existingOutputsText", () => {
  it.each([
    [["/out/a"], "a already exists."],
    [["/out/a", "/out/b"], "a and b already exist."],
    [["/out/a.mov", "/out/b_review.mp4", "/out/c_dpx/"], "a.mov, b_review.mp4 and c_dpx already exist."],
  ])("%j → %s", (paths, text) => expect(existingOutputsText(paths)).toBe(text));
});

describe("stopText", () => {
  it("names the frame and the total in the locale", () => {
    expect(stopText(120, 2400, "en-US")).toBe(
      "Stopped at frame 120 of 2,400. The unfinished file was removed. An earlier render under this name is untouched.",
    );
  });
});

describe("progress figures", () => {
  const at = (frame: number, total = 1000, phase: RenderProgress["phase"] = "render"): RenderProgress => ({
    frame,
    total,
    phase,
  });

  it.each([
    [null, 0],
    [{ frame: 0, total: 0, phase: "encoder" as const }, 0],
    [at(0), 0],
    [at(500), 48],
    [at(1000), 96],
    [at(1000, 1000, "finalize"), 97],
  ])("%j → %s%%", (p, percent) => expect(progressFigures(p, { frame: 0, at: 0 }, 1000).percent).toBe(percent));

  it.each([
    [4.9, null],
    [5, "about 5s left"],
    [34, "about 35s left"],
    [35, "about 35s left"],
    [37.4, "about 35s left"],
    [89, "about 90s left"],
    [90, "about 2 min left"],
    [600, "about 10 min left"],
  ])("%s s left → %j", (seconds, text) => expect(timeLeftText(seconds)).toBe(text));

  it("estimates from the pace so far: 100 frames in 1 s leave 900 frames for 9 s", () => {
    expect(progressFigures(at(100), { frame: 0, at: 0 }, 1000).timeLeft).toBe("about 10s left");
    expect(progressFigures(at(100, 5000), { frame: 0, at: 0 }, 1000).timeLeft).toBe("about 50s left");
  });

  it("measures from the first frame reported, not from the start of the render", () => {
    // Five seconds went on the encoder check, fonts and layout before frame 0;
    // then 100 frames took 1 s, so 900 more take 9 s.
    expect(progressFigures(at(100), { frame: 0, at: 5000 }, 6000).timeLeft).toBe("about 10s left");
  });

  it("shows no time left before frame 24 or without a clock", () => {
    expect(progressFigures(at(23), { frame: 0, at: 0 }, 10000).timeLeft).toBeNull();
    expect(progressFigures(at(500), null, 10000).timeLeft).toBeNull();
  });
});
