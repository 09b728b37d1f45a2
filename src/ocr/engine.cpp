/*
 * Turns one bitmap into phrases with boxes. The thread's engine is set up on first use, given the
 * image, and its words are walked line by line and joined. The engine outlives the call, so its
 * image and results are cleared once recognition has been tried.
 */
#include "ocr/engine.hpp"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "ocr/phrases.hpp"
#include "ocr/texts.hpp"

namespace orvane::ocr {
namespace {

using orvane::ocr::kFailed;
using orvane::ocr::PageText;
using orvane::ocr::WordBox;

struct EngineEnd {
  void operator()(tesseract::TessBaseAPI* api) const {
    api->End();
    delete api;
  }
};
using Engine = std::unique_ptr<tesseract::TessBaseAPI, EngineEnd>;

// Dictionaries off: names on a crew list are not words, and a dictionary would
// "correct" them.
Result<tesseract::TessBaseAPI*> engine() {
  thread_local Engine api;
  if (api) return api.get();
  Engine made(new tesseract::TessBaseAPI);
  // Names and values pair up by index. They go in through Init because the dictionaries are loaded
  // there, and setting them afterwards would be too late.
  const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
  const std::vector<std::string> values = {"0", "0", "/dev/null"};
  if (made->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0) {
    return fail(fmt::format("{}the English recognition data could not be loaded.", kFailed));
  }
  made->SetPageSegMode(tesseract::PSM_AUTO);
  // Stored only once it is fully set up, so a failed attempt is made afresh by the next call.
  api = std::move(made);
  return api.get();
}

// The words of each text line in reading order, joined into phrases.
std::vector<WordBox> phrases(tesseract::ResultIterator& it) {
  std::vector<WordBox> out, line;
  auto flush = [&] {
    for (auto& p : orvane::ocr::join_phrases(line)) out.push_back(std::move(p));
    line.clear();
  };
  constexpr auto word = tesseract::RIL_WORD;
  do {
    // The start of a new line flushes the one before it, so words of two lines are not joined.
    if (it.IsAtBeginningOf(tesseract::RIL_TEXTLINE)) flush();
    std::unique_ptr<char[]> text(it.GetUTF8Text(word));
    int l = 0, t = 0, r = 0, b = 0;
    // In a do-while, continue still runs the condition, so the iterator moves past a word without
    // text or box.
    if (!text || !it.BoundingBox(word, &l, &t, &r, &b)) continue;
    line.push_back({text.get(), double(l), double(t), double(r), double(b)});
  } while (it.Next(word));
  // No further line start follows the last line, so it is flushed here.
  flush();
  return out;
}

}  // namespace

Result<PageText> recognize_image(const Pixels& image, double width, double height) {
  if (!image.data || image.width <= 0 || image.height <= 0) return fail(std::string(orvane::ocr::kNotDrawn));
  auto api = engine();
  if (!api) return fail(api.error());
  (*api)->SetImage(image.data, image.width, image.height, image.bytes_per_pixel, image.bytes_per_line);
  if (image.dpi > 0) (*api)->SetSourceResolution(image.dpi);
  PageText page{width, height, {}};
  if ((*api)->Recognize(nullptr) != 0) {
    (*api)->Clear();
    return fail(fmt::format("{}the page could not be read.", kFailed));
  }
  std::unique_ptr<tesseract::ResultIterator> it((*api)->GetIterator());
  if (it) {
    // A 1700-pixel-wide bitmap of a 612-point-wide page gives sx = 0.36, so x = 500 becomes 180.
    const double sx = width / image.width, sy = height / image.height;
    for (const auto& p : phrases(*it)) {
      page.items.push_back({p.text, p.x0 * sx, p.y0 * sy, (p.x1 - p.x0) * sx, (p.y1 - p.y0) * sy});
    }
  }
  // The iterator refers to the engine's results, so it has to go before they are cleared.
  it.reset();
  (*api)->Clear();
  return page;
}

}  // namespace orvane::ocr
