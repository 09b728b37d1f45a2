// The text recognition engine (tesseract with its English data) over one
// bitmap: word boxes grouped into phrases, scaled into the page's units.
#pragma once
#include <cstdint>

#include "base/result.hpp"
#include "ocr/page_text.hpp"

namespace orvane::ocr {

// Rows of 8-bit samples: 1 (grey), 3 (RGB) or 4 (RGBA) per pixel.
struct Pixels {
  const std::uint8_t* data = nullptr;
  int width = 0, height = 0;
  int bytes_per_pixel = 1;
  int bytes_per_line = 0;
  int dpi = 0;  // 0: unknown, the engine guesses from the text
};

// Boxes come back scaled from the bitmap's pixels to `width` by `height`. The
// engine is made once per thread and only ever used by that thread.
Result<orvane::ocr::PageText> recognize_image(const Pixels& image, double width, double height);

}  // namespace orvane::ocr
