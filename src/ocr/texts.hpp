// The texts and caps of text recognition, shared by the host and its helper.
#pragma once
#include <cstdint>
#include <string_view>

namespace orvane::ocr {

inline constexpr std::string_view kPdfNotOpened = "This PDF could not be opened.";
inline constexpr std::string_view kPictureNotOpened = "This picture could not be opened.";
inline constexpr std::string_view kNotDrawn = "This picture could not be drawn.";
inline constexpr std::string_view kFailed = "Text recognition failed: ";

// Beyond these a file is refused before anything large is allocated.
inline constexpr std::uint64_t kMaxPixels = 100'000'000;
inline constexpr int kMaxPages = 200;
inline constexpr std::string_view kTooManyPixels = "This picture is too large to read (more than 100 million pixels).";
// A picture whose header declares more than the cap, or that has no header to say.
inline constexpr bool over_pixel_cap(std::uint64_t width, std::uint64_t height) {
  return width == 0 || height == 0 || width * height > kMaxPixels;
}
inline constexpr std::string_view kTooManyPages = "This PDF has too many pages to read (more than 200).";

// Scanned pages are drawn at three times their size in points (216 dpi).
inline constexpr double kPdfScale = 3.0;

}  // namespace orvane::ocr
