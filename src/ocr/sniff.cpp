#include "ocr/sniff.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvane::ocr {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
  if (bytes.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// Writers may put a little junk before the header; readers look in the first kilobyte.
bool is_pdf(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view header = "%PDF-";
  auto head = bytes.first(std::min<std::size_t>(bytes.size(), 1024));
  return std::search(head.begin(), head.end(), header.begin(), header.end(),
                     [](std::uint8_t b, char m) { return b == static_cast<std::uint8_t>(m); }) != head.end();
}

// An ISO media file whose major brand is one of HEIF's still-picture brands.
bool is_heif(std::span<const std::uint8_t> bytes) {
  if (!starts_with(bytes, "ftyp", 4)) return false;
  constexpr std::array<std::string_view, 8> brands = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
  return std::ranges::any_of(brands, [&](std::string_view b) { return starts_with(bytes, b, 8); });
}

}  // namespace

Kind sniff(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return Kind::png;
  if (starts_with(bytes, "\xff\xd8\xff")) return Kind::jpeg;
  if (is_heif(bytes)) return Kind::heif;
  if (is_pdf(bytes)) return Kind::pdf;
  return Kind::unknown;
}

}  // namespace orvane::ocr
