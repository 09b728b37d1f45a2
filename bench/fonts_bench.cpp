// Loading installed families as the font loader asks for them: the largest
// family of this machine (by bytes handed over), and every family in turn.
// Run: build/fonts_bench
#include <chrono>
#include <cstdio>
#include <string>

#include "fonts/fonts.hpp"

using namespace orvane;

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::size_t bytes_of(const std::vector<fonts::FontFaceData>& faces) {
  std::size_t n = 0;
  // Counts base64 characters, about four for every three bytes of font data, since that text is
  // what gets handed over.
  for (const auto& f : faces) n += f.b64.size();
  return n;
}

}  // namespace

int main() {
  auto t0 = std::chrono::steady_clock::now();
  auto families = fonts::list_fonts();
  if (!families) {
    std::fprintf(stderr, "%s\n", families.error().c_str());
    return 1;
  }
  std::printf("list_fonts: %zu families, %.1f ms\n", families->size(), ms_since(t0));

  std::string largest;
  std::size_t largest_bytes = 0;
  t0 = std::chrono::steady_clock::now();
  for (const auto& f : *families) {
    auto faces = fonts::load_font_family(f);
    // A family that fails to load is passed over, and on a tie the first one found stays.
    if (faces && bytes_of(*faces) > largest_bytes) largest_bytes = bytes_of(*faces), largest = f;
  }
  std::printf("load_font_family of all %zu families: %.1f ms\n", families->size(), ms_since(t0));

  // Higher than a real run should take, so the first run replaces it.
  double best = 1e9;
  std::size_t faces = 0;
  for (int run = 0; run < 5; ++run) {
    t0 = std::chrono::steady_clock::now();
    // The pass above has already loaded this family once, so none of these five runs is its first
    // load.
    auto r = fonts::load_font_family(largest);
    best = std::min(best, ms_since(t0));
    // Zero faces in the printed line means that the last run failed.
    faces = r ? r->size() : 0;
  }
  std::printf("largest family \"%s\": %zu faces, %zu bytes of base64 (%.2f MB), %.1f ms (best of 5)\n", largest.c_str(),
              faces, largest_bytes, largest_bytes / 1e6, best);
  return 0;
}
