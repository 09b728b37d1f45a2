import { describe, expect, it } from "vitest";
import { logoLibraryBaseOf } from "./config";

describe("backend settings", () => {
  it.each(["https://db.example.test", "https://db.example.test/"])("forms the logo library base from %s", (url) => {
    expect(logoLibraryBaseOf(url)).toBe("https://db.example.test/storage/v1/object/public/logo-library/");
  });
});
