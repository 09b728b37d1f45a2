import { readSystemWordList } from "./wordList";

test("the first readable list wins; none readable gives nothing", async () => {
  const files: Record<string, string> = { "/usr/share/dict/web2": "zoë\nfilm" };
  const read = async (p: string) => {
    if (!(p in files)) throw "read: no such file";
    return new TextEncoder().encode(files[p]);
  };
  expect(await readSystemWordList(read)).toBe("zoë\nfilm");
  files["/usr/share/dict/words"] = "first";
  expect(await readSystemWordList(read)).toBe("first");
  expect(
    await readSystemWordList(async () => {
      throw "nope";
    }),
  ).toBeNull();
});
