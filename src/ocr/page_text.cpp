/*
 * Converts the page records to and from JSON through the hooks that nlohmann's library finds by
 * overload, using the same keys in both directions.
 */
#include "ocr/page_text.hpp"

namespace orvane::ocr {

void to_json(nlohmann::json& j, const TextItem& t) {
  j = {{"str", t.str}, {"x", t.x}, {"y", t.y}, {"w", t.w}, {"h", t.h}};
}

void from_json(const nlohmann::json& j, TextItem& t) {
  // A missing key or a value of the wrong type throws, so callers must be ready to catch.
  j.at("str").get_to(t.str);
  j.at("x").get_to(t.x);
  j.at("y").get_to(t.y);
  j.at("w").get_to(t.w);
  j.at("h").get_to(t.h);
}

void to_json(nlohmann::json& j, const PageText& p) {
  j = {{"width", p.width}, {"height", p.height}, {"items", p.items}};
}

void from_json(const nlohmann::json& j, PageText& p) {
  j.at("width").get_to(p.width);
  j.at("height").get_to(p.height);
  j.at("items").get_to(p.items);
}

}  // namespace orvane::ocr
