/*
 * Folds one line's words into phrases in a single pass: a non-blank word either widens the last
 * output box or opens a new one.
 */
#include "ocr/phrases.hpp"

#include <algorithm>
#include <string_view>

namespace orvane::ocr {
namespace {

std::string_view trimmed(std::string_view s) {
  constexpr std::string_view space = " \t\r\n\f\v";
  auto b = s.find_first_not_of(space);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(space) - b + 1);
}

}  // namespace

std::vector<WordBox> join_phrases(std::span<const WordBox> words, double gap_in_heights) {
  std::vector<WordBox> out;
  const WordBox* prev = nullptr;
  for (const auto& w : words) {
    auto text = trimmed(w.text);
    if (text.empty()) continue;
    if (prev) {
      // The gap is taken from the previous word, not the phrase box: with heights 10 and 12 and
      // factor 1.0, a gap of 11 joins and 12 splits.
      double height = std::max(prev->y1 - prev->y0, w.y1 - w.y0);
      if (w.x0 - prev->x1 < gap_in_heights * height) {
        auto& p = out.back();
        p.text.append(" ").append(text);
        p.x0 = std::min(p.x0, w.x0);
        p.y0 = std::min(p.y0, w.y0);
        p.x1 = std::max(p.x1, w.x1);
        p.y1 = std::max(p.y1, w.y1);
        prev = &w;
        continue;
      }
    }
    out.push_back({std::string(text), w.x0, w.y0, w.x1, w.y1});
    prev = &w;
  }
  return out;
}

}  // namespace orvane::ocr
