// The page and picture sources of text recognition: PDF pages drawn by
// poppler, pictures decoded by gdk-pixbuf with the decoder chosen from the
// bytes' own signature. Meant to run inside the recognition helper only.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "ocr/page_text.hpp"

namespace orvane::ocr {

using Bytes = std::span<const std::uint8_t>;

// The number of pages, refused above the page cap.
Result<int> pdf_page_count(Bytes pdf);

// Pages first to first + count - 1 in order, each drawn at 216 dpi in its
// displayed orientation (its /Rotate applied) and measured in points. A page
// the document cannot give is left out; any page's failure is the answer.
Result<std::vector<orvane::ocr::PageText>> recognize_pdf_pages(Bytes pdf, int first, int count);

// A PNG, JPEG or HEIF picture, turned as its EXIF orientation says, measured
// in pixels. Refused above the pixel cap before its pixels are allocated.
Result<orvane::ocr::PageText> recognize_picture(Bytes picture);

}  // namespace orvane::ocr
