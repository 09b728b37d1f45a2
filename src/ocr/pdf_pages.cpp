// PDF pages through poppler's C++ interface.
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "ocr/sniff.hpp"
#include "ocr/texts.hpp"
#include "ocr/engine.hpp"
#include "ocr/readers.hpp"

namespace orvane::ocr {
namespace {

namespace o = orvane::ocr;

// Discards poppler's own messages; callers learn of failures through the results.
void quiet(const std::string&, void*) {}

Result<std::unique_ptr<poppler::document>> open(Bytes pdf) {
  poppler::set_debug_error_function(quiet, nullptr);
  // Poppler takes the length as an int, so a larger size is refused before the cast below could
  // wrap.
  if (o::sniff(pdf) != o::Kind::pdf || pdf.size() > std::size_t(std::numeric_limits<int>::max())) {
    return fail(std::string(o::kPdfNotOpened));
  }
  // Poppler does not copy the raw data, so the bytes behind `pdf` must outlive the document.
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(reinterpret_cast<const char*>(pdf.data()), int(pdf.size())));
  // A locked document still needs a password and is treated like one that cannot be opened.
  if (!doc || doc->is_locked()) return fail(std::string(o::kPdfNotOpened));
  return doc;
}

// These two are the quarter turns, where width and height change places; an upside-down page keeps
// them.
bool turned(const poppler::page& page) {
  auto o = page.orientation();
  return o == poppler::page::landscape || o == poppler::page::seascape;
}

// Drawn and released before the next page, so long documents never hold two.
Result<std::optional<o::PageText>> recognize_page(const poppler::document& doc, int index) {
  std::unique_ptr<poppler::page> page(doc.create_page(index));
  // A page poppler cannot create is left out of the answer without failing the others.
  if (!page) return std::nullopt;

  // The renderer draws the crop box (the media box unless one is set), turned.
  auto box = page->page_rect(poppler::crop_box);
  double width = box.width(), height = box.height();
  if (turned(*page)) std::swap(width, height);
  if (!(width > 0 && height > 0)) return fail(std::string(o::kNotDrawn));
  // An outsized page is drawn smaller rather than refused: its boxes stay in points.
  double scale = o::kPdfScale;
  // Pixels grow with the square of the scale, hence the root: an area in points of four times the
  // cap gives a scale of 0.5 here.
  if (width * height * scale * scale > double(o::kMaxPixels))
    scale = std::sqrt(double(o::kMaxPixels) / (width * height));

  poppler::page_renderer renderer;
  renderer.set_image_format(poppler::image::format_gray8);
  renderer.set_render_hint(poppler::page_renderer::antialiasing);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
  // A point is 1/72 inch, so a scale of 2 would mean 144 dpi.
  poppler::image image = renderer.render_page(page.get(), 72 * scale, 72 * scale);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) return fail(std::string(o::kNotDrawn));

  // Only points into `image`, which must therefore live until recognition is over. One byte per
  // pixel matches the gray format set above.
  Pixels px{reinterpret_cast<const std::uint8_t*>(image.const_data()),
            image.width(),
            image.height(),
            1,
            image.bytes_per_row(),
            int(std::lround(72 * scale))};
  auto text = recognize_image(px, width, height);
  if (!text) return fail(text.error());
  return std::move(*text);
}

}  // namespace

Result<int> pdf_page_count(Bytes pdf) {
  auto doc = open(pdf);
  if (!doc) return fail(doc.error());
  int n = (*doc)->pages();
  if (n > o::kMaxPages) return fail(std::string(o::kTooManyPages));
  // A negative count is reported as no pages.
  return std::max(n, 0);
}

Result<std::vector<o::PageText>> recognize_pdf_pages(Bytes pdf, int first, int count) {
  auto doc = open(pdf);
  if (!doc) return fail(doc.error());
  std::vector<o::PageText> out;
  // The range is cut to the document and the page cap: within the cap, first = 8 and count = 5 in
  // a ten-page document read pages 8 and 9.
  const int last = std::min({(*doc)->pages(), o::kMaxPages, first + count});
  for (int i = std::max(first, 0); i < last; ++i) {
    auto page = recognize_page(**doc, i);
    // One failed page discards those already read, so a caller does not mistake part of the range
    // for all of it.
    if (!page) return fail(page.error());
    if (*page) out.push_back(std::move(**page));
  }
  return out;
}

}  // namespace orvane::ocr
