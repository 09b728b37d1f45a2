#include "ocr/ocr.hpp"

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "lib/base64.hpp"
#include "ocr/texts.hpp"

namespace orvane::ocr {
namespace {

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

std::string no_answer() { return fmt::format("{}the reader gave no answer.", kFailed); }

Result<Pages> pages_of(const Result<nlohmann::json>& answer) {
  if (!answer) return fail(answer.error());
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

// The pages of one PDF as their runs finish, in any order; the last run to
// finish answers. Once a page fails, pages not yet started are not read.
struct Gather {
  std::mutex mutex;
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
    done(assemble());
  }

  Result<Pages> assemble() {
    Pages all;
    for (auto& p : pages) {
      if (p && !*p) return fail(std::move(p->error()));
    }
    for (auto& p : pages) {
      for (auto& page : **p) all.push_back(std::move(page));
    }
    return all;
  }
};

void read_pages(const Bytes& bytes, int count, const Submit& submit, Done done, const Limits& limits) {
  if (count == 0) return done(Pages{});
  auto gather = std::make_shared<Gather>(static_cast<std::size_t>(count), std::move(done));
  for (int i = 0; i < count; ++i) {
    submit([bytes, gather, i, limits] {
      if (gather->failed) return gather->put(static_cast<std::size_t>(i), std::nullopt);
      gather->put(static_cast<std::size_t>(i), pages_of(run_helper(*bytes, {"pdf-page", std::to_string(i)}, limits)));
    });
  }
}

}  // namespace

void recognize(Bytes bytes, bool pdf, const Submit& submit, Done done, const Limits& limits) {
  if (!pdf) {
    submit([bytes, done = std::move(done), limits] { done(pages_of(run_helper(*bytes, {"picture"}, limits))); });
    return;
  }
  submit([bytes, submit, done = std::move(done), limits]() mutable {
    auto count = count_of(run_helper(*bytes, {"pdf-pages"}, limits));
    if (!count) return done(fail(std::move(count.error())));
    read_pages(bytes, *count, submit, std::move(done), limits);
  });
}

void recognize_text(std::string_view b64, bool pdf, const Submit& submit, Done done, const Limits& limits) {
  auto bytes = base64::decode(b64);
  if (!bytes) return done(fail(fmt::format("decode: {}", bytes.error())));
  recognize(std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), pdf, submit, std::move(done), limits);
}

Result<Pages> recognize_text_wait(std::string_view b64, bool pdf, const Submit& submit, const Limits& limits) {
  auto promise = std::make_shared<std::promise<Result<Pages>>>();
  auto answer = promise->get_future();
  recognize_text(b64, pdf, submit, [promise](Result<Pages> r) { promise->set_value(std::move(r)); }, limits);
  return answer.get();
}

}  // namespace orvane::ocr
