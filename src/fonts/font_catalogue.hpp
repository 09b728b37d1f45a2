// The installed-font catalogue over fontconfig and FreeType: family names,
// the faces of one family, and each face's weight, slant and file bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::fonts {

enum class Slant { normal, italic, oblique };

// Where one face lives: its file and its index inside that file (the low 16
// bits the face of a collection, the high bits a named instance).
struct FaceHandle {
  std::string file;
  int index = 0;
  double weight = 400;  // OpenType scale
  Slant slant = Slant::normal;
};

struct LoadedFace {
  double weight = 400;
  Slant slant = Slant::normal;
  std::vector<std::uint8_t> bytes;  // a whole font file a web view reads as its face 0
};

// Every face's own family name (the first English one, never a localised
// alias), in the catalogue's order; repeats are left to the caller.
Result<std::vector<std::string>> family_names();

// The faces whose family is exactly this name (fontconfig's list match, never
// a best match, so an unknown name gives none). Normal widths come first.
Result<std::vector<FaceHandle>> select_family(std::string_view family);

// Reads the face's file and checks FreeType can open it. A face of a collection
// at an index above 0 is cut out into a file of its own; a named instance of a
// variable font cannot be handed over alone and fails.
Result<LoadedFace> load_face(const FaceHandle& face);

}  // namespace orvane::fonts
