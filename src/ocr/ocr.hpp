// Text recognition of pictures and of PDF pages without a text layer. The
// bytes never reach a decoder in this process: each picture, and each share of
// a PDF's pages, is read by one run of the helper, and the runs go through a
// queue the caller owns (at most one per core), so that the pages of one
// document read in parallel while each run loads the engine only once.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "ocr/helper.hpp"
#include "ocr/page_text.hpp"

namespace orvane::ocr {

using Pages = std::vector<PageText>;
using Job = std::function<void()>;

struct Queue {
  std::function<void(Job)> submit;  // jobs may queue further jobs
  unsigned runs = 1;                // jobs it runs at once
};

using Done = std::function<void(Result<Pages>)>;

// Answers through `done` exactly once, from a queue job (or at once for bytes
// that are not even base64). A PDF answers its pages in order; any page's
// failure is the whole answer. A picture answers one page.
void recognize_text(std::string_view b64, bool pdf, const Queue& queue, Done done, const Limits& limits = {});

void recognize(std::shared_ptr<const std::vector<std::uint8_t>> bytes, bool pdf, const Queue& queue, Done done,
               const Limits& limits = {});

// Waits for the answer; never call it from a job of the same queue.
Result<Pages> recognize_text_wait(std::string_view b64, bool pdf, const Queue& queue, const Limits& limits = {});

}  // namespace orvane::ocr
