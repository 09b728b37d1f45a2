import { describe, expect, it } from "vitest";
import { blankRoll, newDefaultRollConfig } from "../model/roll";
import { styleTemplateFromRoll } from "../edit/styleTemplates";
import { styleTemplateStore, type StyleStoreDeps } from "./styleTemplates";

function fakeShell(stored: string[] | Error = []) {
  const files = new Map<string, Uint8Array>();
  const calls: [string, Record<string, unknown>][] = [];
  let nextPath: string | null = "/home/u/Look.orvanestyle";
  const deps: StyleStoreDeps = {
    invoke: (async (name: string, args: Record<string, unknown> = {}) => {
      calls.push([name, args]);
      if (name === "list_style_templates") {
        if (stored instanceof Error) throw "read styles dir: Permission denied";
        return stored;
      }
      if (name === "save_style_template") return 1234;
      return null;
    }) as StyleStoreDeps["invoke"],
    openDialog: async () => nextPath,
    saveDialog: async () => nextPath,
    readFile: async (p) => {
      const f = files.get(p);
      if (!f) throw "read file: No such file or directory";
      return f;
    },
    writeFile: async (p, b) => files.set(p, b),
  };
  return { store: styleTemplateStore(deps), files, calls, choose: (p: string | null) => (nextPath = p) };
}

const look = () => {
  const roll = blankRoll(newDefaultRollConfig());
  roll.styles.name = { ...roll.styles.name, fontSize: 77 };
  roll.styles.cs1 = { ...roll.styles.name, color: "#ff0000" };
  roll.styleNames = { cs1: "Red" };
  roll.styleOrder = ["cs1"];
  return styleTemplateFromRoll(roll, "  Dusk ");
};

describe("style template store", () => {
  it("lists the built-ins, then stored templates that parse and do not take a built-in id", async () => {
    const t = look();
    const { store } = fakeShell([
      JSON.stringify(t),
      JSON.stringify({ ...t, id: "builtin-feature" }),
      JSON.stringify({ id: "empty", styles: {} }),
      "{not json",
    ]);
    const list = await store.listStyleTemplates();
    expect(list.map((x) => [x.id, x.name, x.builtin])).toEqual([
      ["builtin-feature", "Feature roll", true],
      ["builtin-leader", "Feature roll, leader dots", true],
      ["builtin-large", "Large type", true],
      [t.id, "Dusk", false],
    ]);
    expect(list[2].styles.name.fontSize).toBe(80);
    expect(list[2].layout).toMatchObject({ sectionGap: 105, gutterGap: 70, blockGap: 17 });
    expect(list[1].layout).toMatchObject({ pairAlign: "left", pairLeader: "dots" });
    expect((await fakeShell(new Error()).store.listStyleTemplates()).length).toBe(3);
  });

  it("saves without the built-in mark and returns the stamp", async () => {
    const { store, calls } = fakeShell();
    const saved = await store.saveStyleTemplate({ ...look(), builtin: true });
    expect(saved).toMatchObject({ builtin: false, updatedAt: 1234 });
    const [name, args] = calls[0];
    expect(name).toBe("save_style_template");
    expect(args.id).toBe(saved.id);
    expect("builtin" in JSON.parse(args.json as string)).toBe(false);
  });

  it("export then import gives the same template under a new id", async () => {
    const { store, files, choose } = fakeShell();
    const t = look();
    expect(await store.exportStyleFile(t)).toBe("/home/u/Look.orvanestyle");
    const text = new TextDecoder().decode(files.get("/home/u/Look.orvanestyle"));
    expect(text.startsWith('{\n  "id": ')).toBe(true);
    const back = await store.importStyleFile();
    expect(back).not.toBeNull();
    expect(back!.id).toMatch(/^st_[0-9a-z]+_[0-9a-z]{6}$/);
    expect({ ...back!, id: t.id }).toEqual({ ...t, builtin: false });

    choose(null);
    expect(await store.exportStyleFile(t)).toBeNull();
    expect(await store.importStyleFile()).toBeNull();
    choose("/home/u/old.brackwenstyle");
    files.set("/home/u/old.brackwenstyle", new TextEncoder().encode('{"name":"x","styles":{}}'));
    await expect(store.importStyleFile()).rejects.toThrow("Not a style template.");
    files.set("/home/u/old.brackwenstyle", new Uint8Array([0xff, 0xfe]));
    await expect(store.importStyleFile()).rejects.toThrow("Not a style template.");
  });
});
