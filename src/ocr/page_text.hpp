// The records text recognition hands back: one page (or picture) with every
// recognised phrase and its box, top-left origin, in the page's own units.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvane::ocr {

struct TextItem {
  std::string str;
  double x = 0, y = 0, w = 0, h = 0;
};

// Points for a PDF page, pixels for a picture.
struct PageText {
  double width = 0, height = 0;
  std::vector<TextItem> items;
};

void to_json(nlohmann::json& j, const TextItem& t);
void from_json(const nlohmann::json& j, TextItem& t);
void to_json(nlohmann::json& j, const PageText& p);
void from_json(const nlohmann::json& j, PageText& p);

}  // namespace orvane::ocr
