// Stand-in for the shared font string until the measuring module lands: the
// canvas font of a text style.
import { cssFontFamily, type TextStyle } from "../model";

export function fontString(style: TextStyle): string {
  const caps = (style.textCase as string) === "smallcaps" ? "small-caps " : "";
  return `${style.italic ? "italic " : ""}${caps}${style.weight} ${style.fontSize}px ${cssFontFamily(style.fontFamily)}`;
}
