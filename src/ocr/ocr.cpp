/*
 * Runs recognition through the caller's queue and answers by callback. A picture takes one helper
 * run; a PDF takes one to count its pages, and that job then queues the shares that read them. The
 * shares meet in one Gather, where the last to finish puts the pages in order and answers. An
 * outsized picture or bad base64 is answered at once on the calling thread.
 */
#include "ocr/ocr.hpp"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "base/base64.hpp"
#include "ocr/picture_size.hpp"
#include "ocr/texts.hpp"

namespace orvane::ocr {
namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

std::string no_answer() { return fmt::format("{}the reader gave no answer.", kFailed); }

Result<Pages> pages_of(const Result<nlohmann::json>& answer) {
  if (!answer) return fail(answer.error());
  // A missing or misshapen "pages" throws during conversion; caught here, it becomes an ordinary
  // failure instead of escaping into the queue.
  try {
    return answer->at("pages").get<Pages>();
  } catch (const nlohmann::json::exception&) {
    return fail(no_answer());
  }
}

Result<int> count_of(const Result<nlohmann::json>& answer) {
  if (!answer) return fail(answer.error());
  auto c = answer->find("count");
  if (c == answer->end() || !c->is_number_unsigned()) return fail(no_answer());
  return c->get<int>();
}

// The shares of one PDF's pages as their runs finish, in any order; the last
// run to finish answers. Once a share fails, shares not yet started are not read.
struct Gather {
  std::mutex mutex;
  // One slot per share, in page order. A slot is empty until its share reports, and stays empty if
  // that share was skipped.
  std::vector<std::optional<Result<Pages>>> pages;
  std::size_t left;
  std::atomic<bool> failed{false};
  Done done;

  Gather(std::size_t n, Done d) : pages(n), left(n), done(std::move(d)) {}

  void put(std::size_t index, std::optional<Result<Pages>> r) {
    if (r && !*r) failed = true;
    {
      std::lock_guard lock(mutex);
      pages[index] = std::move(r);
      if (--left > 0) return;
    }
    // Called outside the lock, which is enough because `left` has reached zero and no other share
    // will touch the slots.
    done(assemble());
  }

  Result<Pages> assemble() {
    Pages all;
    // A share is skipped only after another has failed, and that failure is in its slot. So when
    // this pass finds no error, each slot holds pages and the next loop can unwrap them unchecked.
    for (auto& p : pages) {
      if (p && !*p) return fail(std::move(p->error()));
    }
    for (auto& p : pages) {
      for (auto& page : **p) all.push_back(std::move(page));
    }
    return all;
  }
};

// Consecutive shares, as even as they come, one per run the queue makes at once.
void read_pages(const Bytes& bytes, int count, const Queue& queue, Done done, const Limits& limits) {
  // With no pages there would be no share to answer, and the clamp below would get an upper bound
  // under its lower one.
  if (count == 0) return done(Pages{});
  const int shares = std::clamp(static_cast<int>(queue.runs), 1, count);
  auto gather = std::make_shared<Gather>(static_cast<std::size_t>(shares), std::move(done));
  for (int s = 0, first = 0; s < shares; ++s) {
    // Ten pages over four shares give 3, 3, 2 and 2, starting at pages 0, 3, 6 and 8.
    const int n = count / shares + (s < count % shares ? 1 : 0);
    queue.submit([bytes, gather, s, first, n, limits] {
      auto share = static_cast<std::size_t>(s);
      // A skipped share still reports, or `left` would not reach zero and no answer would come.
      if (gather->failed) return gather->put(share, std::nullopt);
      auto answer =
          run_helper(*bytes, {"pdf-page", std::to_string(first), std::to_string(n)}, limits, static_cast<unsigned>(n));
      gather->put(share, pages_of(answer));
    });
    first += n;
  }
}

}  // namespace

void recognize(Bytes bytes, bool pdf, const Queue& queue, Done done, const Limits& limits) {
  if (!pdf) {
    // An outsized picture is refused here, without starting a helper at all.
    auto declared = declared_size(*bytes);
    if (declared && over_pixel_cap(declared->width, declared->height)) return done(fail(std::string(kTooManyPixels)));
    queue.submit([bytes, done = std::move(done), limits] { done(pages_of(run_helper(*bytes, {"picture"}, limits))); });
    return;
  }
  // The job holds its own copy of the queue, because it submits more jobs after this function has
  // returned.
  queue.submit([bytes, queue, done = std::move(done), limits]() mutable {
    auto count = count_of(run_helper(*bytes, {"pdf-pages"}, limits));
    if (!count) return done(fail(std::move(count.error())));
    read_pages(bytes, *count, queue, std::move(done), limits);
  });
}

void recognize_text(std::string_view b64, bool pdf, const Queue& queue, Done done, const Limits& limits) {
  auto bytes = base64::decode(b64);
  if (!bytes) return done(fail(fmt::format("decode: {}", bytes.error())));
  recognize(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), pdf, queue, std::move(done), limits);
}

Result<Pages> recognize_text_wait(std::string_view b64, bool pdf, const Queue& queue, const Limits& limits) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto promise = std::make_shared<std::promise<Result<Pages>>>();
  auto answer = promise->get_future();
  recognize_text(
      b64, pdf, queue, [promise](Result<Pages> r) { promise->set_value(std::move(r)); }, limits);
  return answer.get();
}

}  // namespace orvane::ocr
