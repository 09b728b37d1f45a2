/*
 * Asks fontconfig which fonts are installed, turns its patterns into plain values, and reads a
 * chosen face's bytes from disk. Both listing functions begin with current_config, so each works
 * from a refreshed configuration. The handles select_family returns are what load_face takes, and
 * their weight and slant pass through to the loaded face unchanged. Fontconfig objects sit in
 * unique_ptrs with their own deleters, and strings are copied out of a pattern before its set is
 * destroyed.
 */
#include "fonts/font_catalogue.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "fonts/sfnt.hpp"

namespace orvane::fonts {
namespace {

struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct SetFree {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct ObjectSetFree {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternFree>;
using SetPtr = std::unique_ptr<FcFontSet, SetFree>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetFree>;

// Fonts installed while the program runs are picked up on the next call.
Result<FcConfig*> current_config() {
  static std::mutex init;
  // Callers take turns here, so two threads cannot initialise or refresh through this function at
  // once.
  std::lock_guard lock(init);
  if (!FcInit()) return fail("fontconfig could not load its configuration");
  FcInitBringUptoDate();
  FcConfig* config = FcConfigGetCurrent();
  if (!config) return fail("fontconfig has no configuration");
  return config;
}

// The face's own name: the first family whose language is English, else the first.
std::string own_family(FcPattern* p) {
  FcChar8* first = nullptr;
  for (int i = 0;; ++i) {
    // Names and languages are parallel lists: index i gives a family and, where present, its
    // language. The pointers belong to the pattern, so the returned std::string must be a copy.
    FcChar8* family = nullptr;
    if (FcPatternGetString(p, FC_FAMILY, i, &family) != FcResultMatch) break;
    if (i == 0) first = family;
    FcChar8* lang = nullptr;
    if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
      return reinterpret_cast<const char*>(family);
    }
  }
  return first ? reinterpret_cast<const char*>(first) : "";
}

// Fontconfig stores weight on its own scale, as one number or, for a variable face, as a range. A
// range of 0 to 210 holds regular (80) and gives 400; one from 200 to 210 does not, so its lower
// end is used and gives 700. A face with no weight counts as 400.
double opentype_weight(FcPattern* p) {
  double fc = 0;
  if (FcPatternGetDouble(p, FC_WEIGHT, 0, &fc) == FcResultMatch) return FcWeightToOpenTypeDouble(fc);
  FcRange* range = nullptr;
  double lo = 0, hi = 0;
  if (FcPatternGetRange(p, FC_WEIGHT, 0, &range) == FcResultMatch && FcRangeGetDouble(range, &lo, &hi)) {
    // A variable face: hand it over as its regular weight when it spans it.
    double regular = FcWeightFromOpenTypeDouble(400);
    double w = (regular >= lo && regular <= hi) ? regular : lo;
    return FcWeightToOpenTypeDouble(w);
  }
  return 400;
}

Slant slant_of(FcPattern* p) {
  int s = FC_SLANT_ROMAN;
  // A pattern without a slant leaves s untouched, so the preset roman stands; width_of relies on
  // the same behaviour.
  FcPatternGetInteger(p, FC_SLANT, 0, &s);
  if (s == FC_SLANT_ITALIC) return Slant::italic;
  if (s == FC_SLANT_OBLIQUE) return Slant::oblique;
  return Slant::normal;
}

int width_of(FcPattern* p) {
  int w = FC_WIDTH_NORMAL;
  FcPatternGetInteger(p, FC_WIDTH, 0, &w);
  return w;
}

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fmt::format("cannot read {}", path));
  // The empty braces make the default iterator, which marks the end of the stream.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return fail(fmt::format("cannot read {}", path));
  return bytes;
}

// True when FreeType opens face 0 of the bytes, as a web view would.
bool freetype_opens(const std::vector<std::uint8_t>& bytes) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face = nullptr;
  // FreeType does not copy a memory face's bytes, so the face has to be closed while the vector
  // still lives.
  bool ok = FT_New_Memory_Face(lib, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
  if (ok) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return ok;
}

}  // namespace

Result<std::vector<std::string>> family_names() {
  auto config = current_config();
  if (!config) return fail(config.error());
  PatternPtr all(FcPatternCreate());
  // The empty pattern matches every font, and results are merged only when all the requested
  // properties agree. Faces with different alias lists can therefore still yield the same own name
  // twice.
  ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr));
  if (!all || !objects) return fail("out of memory");
  SetPtr set(FcFontList(*config, all.get(), objects.get()));
  if (!set) return fail("fontconfig could not list the fonts");
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(set->nfont));
  for (int i = 0; i < set->nfont; ++i) {
    auto name = own_family(set->fonts[i]);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

Result<std::vector<FaceHandle>> select_family(std::string_view family) {
  auto config = current_config();
  if (!config) return fail(config.error());
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return fail("out of memory");
  // A string_view need not end in a null byte, which fontconfig's C string needs.
  std::string name(family);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  ObjectSetPtr objects(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr));
  if (!objects) return fail("out of memory");
  SetPtr set(FcFontList(*config, pattern.get(), objects.get()));
  if (!set || set->nfont == 0) return fail("no installed font has this family name");

  struct Found {
    FaceHandle face;
    int width;
  };
  std::vector<Found> found;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) continue;
    FaceHandle h;
    h.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(p, FC_INDEX, 0, &h.index);
    h.weight = opentype_weight(p);
    h.slant = slant_of(p);
    // Only the distance from normal (100) is kept: condensed at 75 and expanded at 125 both give
    // 25 and sort as equals.
    found.push_back({std::move(h), std::abs(width_of(p) - FC_WIDTH_NORMAL)});
  }
  if (found.empty()) return fail("no installed font has this family name");
  // fontconfig lists in no useful order: normal widths first, then by file,
  // so the first face of each weight and slant is the plain one.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.width != b.width) return a.width < b.width;
    if (a.face.file != b.face.file) return a.face.file < b.face.file;
    // A named instance has bits set above the low 16, so within one file it sorts after every
    // plain face.
    return a.face.index < b.face.index;
  });
  std::vector<FaceHandle> faces;
  faces.reserve(found.size());
  for (auto& f : found) faces.push_back(std::move(f.face));
  return faces;
}

Result<LoadedFace> load_face(const FaceHandle& face) {
  // Index 2 shifts to 0 and goes on; 0x10002, instance 1 of face 2, shifts to 1 and is refused
  // before the file is read.
  if ((face.index >> 16) != 0) return fail("a named instance of a variable font is not a file of its own");
  auto bytes = read_file(face.file);
  if (!bytes) return fail(bytes.error());
  int in_file = face.index & 0xffff;
  // Face 0 needs no cutting, even in a collection, so the whole file is passed on.
  if (in_file > 0) {
    // A web view reads face 0 of what it is given: cut this face out on its own.
    if (!is_collection(*bytes)) return fail(fmt::format("{} holds no face {}", face.file, in_file));
    auto alone = face_from_collection(*bytes, static_cast<std::uint32_t>(in_file));
    if (!alone) return fail(alone.error());
    bytes = std::move(alone);
  }
  // Checked after any cutting, so the bytes tested are exactly those returned.
  if (!freetype_opens(*bytes)) return fail(fmt::format("{} is not a font file FreeType can read", face.file));
  return LoadedFace{face.weight, face.slant, std::move(*bytes)};
}

}  // namespace orvane::fonts
