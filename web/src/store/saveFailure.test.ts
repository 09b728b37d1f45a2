import { describe, expect, it } from "vitest";
import { saveFailureNotice } from "./saveFailure";

describe("saveFailureNotice", () => {
  it.each([
    [
      "write project: No space left on device",
      "The disk is full. Orvane could not save “Night Ferry”; free some space and it saves again.",
    ],
    [
      "write project: Read-only file system",
      "Orvane cannot write to its data folder, so “Night Ferry” is not saved; make the folder writable and it saves again.",
    ],
    [
      "create projects dir: Permission denied",
      "Orvane cannot write to its data folder, so “Night Ferry” is not saved; make the folder writable and it saves again.",
    ],
    [
      "write project: No such file or directory",
      "Orvane’s data folder is gone, so “Night Ferry” is not saved; it saves again once the folder is back.",
    ],
    [
      "write project: Input/output error",
      "Orvane could not save “Night Ferry” (write project: Input/output error); it tries again every few seconds.",
    ],
  ])("%s", (cause, notice) => {
    expect(saveFailureNotice(cause, "Night Ferry")).toBe(notice);
  });

  it("names an unnamed production Untitled", () => {
    expect(saveFailureNotice("No space left on device", " ")).toContain("“Untitled”");
  });
});
