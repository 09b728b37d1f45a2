// Installed fonts for the web user interface: the sorted family list and the
// faces of one family, each with its weight, italic flag and file bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.hpp"
#include "fonts/font_catalogue.hpp"

namespace orvane::fonts {

struct FontFaceData {
  std::uint32_t weight = 400;  // 1..1000
  bool italic = false;
  std::string b64;
};

// The catalogue the commands read; tests hand in their own.
struct Catalogue {
  std::function<Result<std::vector<std::string>>()> family_names;
  std::function<Result<std::vector<fonts::FaceHandle>>(std::string_view)> select_family;
  std::function<Result<fonts::LoadedFace>(const fonts::FaceHandle&)> load_face;
};

const Catalogue& system_catalogue();

// Stable sort by the lower-cased name, then exact repeats next to each other dropped.
std::vector<std::string> sorted_families(std::vector<std::string> names);

// Rounded half away from zero, held within 1..1000.
std::uint32_t face_weight(double weight);

Result<std::vector<std::string>> list_fonts(const Catalogue& catalogue = system_catalogue());
Result<std::vector<FontFaceData>> load_font_family(std::string_view family,
                                                   const Catalogue& catalogue = system_catalogue());

// The keys weight, italic, b64 (the command channel writes object keys sorted).
nlohmann::json to_json(const FontFaceData& face);

}  // namespace orvane::fonts
