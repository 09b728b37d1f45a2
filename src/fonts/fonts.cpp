/*
 * Turns catalogue results into what the web interface takes: a sorted list of family names, and a
 * family's faces with base64 file bytes. Both loaders reach fonts only through the Catalogue
 * passed in, whose functions default to the fontconfig ones. Loading selects handles first, then
 * loads each in order and keeps one face per weight and italic flag, so the order of the handles
 * decides which face wins.
 */
#include "fonts/fonts.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "base/base64.hpp"

namespace orvane::fonts {
namespace {

// Unicode lower case; a name that is not UTF-8 is compared as it is.
std::string lower(const std::string& s) {
  // g_utf8_strdown needs valid UTF-8, so the check has to come first.
  if (!g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return s;
  gchar* l = g_utf8_strdown(s.data(), static_cast<gssize>(s.size()));
  std::string out(l);
  g_free(l);
  return out;
}

// The family as a quoted literal, as the error text names it.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

}  // namespace

const Catalogue& system_catalogue() {
  static const Catalogue c{fonts::family_names, fonts::select_family, fonts::load_face};
  return c;
}

std::vector<std::string> sorted_families(std::vector<std::string> names) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(names.size());
  // The move is only a cast until the pair is built, so lower still reads the intact name.
  for (auto& n : names) keyed.emplace_back(lower(n), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  out.reserve(keyed.size());
  for (auto& [key, name] : keyed) {
    // Compares the spelling, not the key: "Arial" and "arial" share a key but both stay.
    if (!out.empty() && out.back() == name) continue;
    out.push_back(std::move(name));
  }
  return out;
}

std::uint32_t face_weight(double weight) {
  // NaN would pass through the clamp, and casting it to an integer is undefined. Infinities also
  // become 400, not an end of the range.
  if (!std::isfinite(weight)) return 400;
  double r = std::round(weight);  // halves away from zero
  // Clamping comes before the cast so that negatives never reach it: 0.2 rounds to 0 and becomes
  // 1, 1200 becomes 1000.
  return static_cast<std::uint32_t>(std::clamp(r, 1.0, 1000.0));
}

Result<std::vector<std::string>> list_fonts(const Catalogue& catalogue) {
  auto names = catalogue.family_names();
  if (!names) return fail("enumerate fonts: " + names.error());
  return sorted_families(std::move(*names));
}

Result<std::vector<FontFaceData>> load_font_family(std::string_view family, const Catalogue& catalogue) {
  auto faces = catalogue.select_family(family);
  if (!faces) return fail(fmt::format("no family {}: {}", quoted(family), faces.error()));
  std::vector<FontFaceData> out;
  std::set<std::pair<std::uint32_t, bool>> taken;
  for (const auto& handle : *faces) {
    auto face = catalogue.load_face(handle);
    // A face that fails to load is skipped before it claims its slot, so a later one of the same
    // weight can fill it. If none loads, the result is an empty list, not an error.
    if (!face) continue;
    std::uint32_t weight = face_weight(face->weight);
    // Oblique counts as italic, so the two compete for one slot at each weight.
    bool italic = face->slant != fonts::Slant::normal;
    if (!taken.emplace(weight, italic).second) continue;
    out.push_back({weight, italic, base64::encode(face->bytes)});
  }
  return out;
}

nlohmann::json to_json(const FontFaceData& face) {
  nlohmann::json j;
  j["weight"] = face.weight;
  j["italic"] = face.italic;
  j["b64"] = face.b64;
  return j;
}

}  // namespace orvane::fonts
