// The size a picture's header declares (PNG, JPEG, HEIC, TIFF, WebP), read
// from the bytes without decoding them, so that an outsized picture is refused
// before any decoder allocates its pixels.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace orvane::ocr {

struct PictureSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// Nothing when the header is not one of the five or cannot be read to its size.
std::optional<PictureSize> declared_size(std::span<const std::uint8_t> bytes);

}  // namespace orvane::ocr
