import { describe, expect, it } from "vitest";
import { reduceRoll } from "./actions";
import { blankRoll, newDefaultRollConfig, newDefaultStyleSheet, type Roll } from "../model/roll";
import {
  countTemplateOverrides,
  parseStyleTemplate,
  rollMatchesTemplate,
  styleTemplateFromRoll,
  templateFontFamilies,
} from "./styleTemplates";

function roll(): Roll {
  const r = blankRoll(newDefaultRollConfig());
  return {
    ...r,
    blocks: [{ ...r.blocks[1], style: { color: "#ff0000" } }],
    styles: { ...r.styles, cs1: { ...r.styles.name, fontSize: 30 } },
    styleNames: { cs1: "Small" },
    styleOrder: ["cs1"],
    styleOwn: { name: ["textCase"] },
  };
}

const template = (custom: number) => ({
  id: "st1",
  name: " Look ",
  styles: {
    ...newDefaultStyleSheet(),
    name: { ...newDefaultStyleSheet().name, fontSize: 90 },
    cs9: { ...newDefaultStyleSheet().name, fontSize: custom },
  },
  styleNames: { cs9: "Small" },
  styleOrder: ["cs9", "name"],
  layout: { headingGap: 40, blockGap: 17, showHeadings: false },
});

describe("style templates", () => {
  it("a version 1 template's heading gap takes in the block gap; only template layout keys", () => {
    const parsed = parseStyleTemplate(template(30));
    expect(parsed.ok && parsed.template).toMatchObject({
      name: "Look",
      version: 2,
      styleOrder: ["cs9"],
      layout: { headingGap: 57, blockGap: 17 },
    });
    expect(parsed.ok && "showHeadings" in parsed.template.layout).toBe(false);
    expect(parseStyleTemplate({ styles: {} })).toEqual({ ok: false, error: "Not a style template." });
  });

  it("an equal custom style of the same name is not added again; a different one is added as a second", () => {
    const same = reduceRoll(roll(), { type: "applyStyleTemplate", template: template(30), clearOverrides: false });
    expect(same.styleOrder).toEqual(["cs1"]);
    expect(same.styles.name.fontSize).toBe(90);
    expect(same).toMatchObject({ styleTemplateId: "st1", styleTemplateName: "Look", layout: { headingGap: 57 } });
    expect("styleOwn" in same).toBe(false);
    expect(same.blocks[0].style).toEqual({ color: "#ff0000" });
    const other = reduceRoll(roll(), { type: "applyStyleTemplate", template: template(31), clearOverrides: true });
    const added = other.styleOrder![1];
    expect(other.styleNames![added]).toBe("Small 2");
    expect(other.styles[added].fontSize).toBe(31);
    expect("style" in other.blocks[0]).toBe(false);
  });

  it("a roll matches the template made from it until a slot style or a layout figure differs", () => {
    const r = roll();
    const t = styleTemplateFromRoll(r, "");
    expect(t.name).toBe("Untitled style");
    expect(t.styleOrder).toEqual(["cs1"]);
    expect(rollMatchesTemplate(r, t)).toBe(true);
    // A missing underline counts as off; base and custom styles are not compared.
    const { underline: _u, ...noUnderline } = r.styles.name;
    expect(
      rollMatchesTemplate(
        { ...r, styles: { ...r.styles, name: noUnderline as never, cs1: r.styles.role, base: r.styles.role } },
        t,
      ),
    ).toBe(true);
    expect(rollMatchesTemplate({ ...r, styles: { ...r.styles, name: { ...r.styles.name, fontSize: 1 } } }, t)).toBe(
      false,
    );
    expect(rollMatchesTemplate({ ...r, layout: { ...r.layout, gutterGap: 1 } }, t)).toBe(false);
    expect(countTemplateOverrides(r, t)).toBe(1);
    expect(templateFontFamilies(t)).toEqual(["Avenir Next Condensed"]);
  });
});
