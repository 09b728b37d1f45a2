/*
 * Writes one ProRes movie from queued RGBA frames, managing the channel and the worker thread
 * directly. ProResWriter::start creates both and waits until run reports whether the movie opened.
 * write then sends frames to run, which appends them in arrival order. The channel pointer doubles
 * as the open state: once it is reset, write refuses frames and only joining the thread is left.
 * How the channel ends decides the movie's fate, as run finishes it on close and removes it on
 * cancel.
 */
#include "prores_avf/prores_avf.hpp"

#include <fmt/format.h>

#include <future>

#include "platform/av/prores_movie.hpp"

namespace orvane::prores_avf {

namespace {

constexpr std::size_t kQueued = 2;

constexpr Flavour kFlavours[] = {
    {"prores4444", "ProRes 4444", 4, true},
    {"prores4444xq", "ProRes 4444 XQ", 5, true},
    {"prores422hq", "ProRes 422 HQ", 3, false},
    {"prores422", "ProRes 422", 2, false},
};

// One row for each alpha value, so a pixel's three colours share a row lookup. The ends are exact:
// alpha 0 gives 127 / 255 = 0 for every colour, and alpha 255 gives the colour back unchanged.
struct Table {
  std::uint8_t v[256][256];
  Table() {
    for (int a = 0; a < 256; ++a)
      for (int c = 0; c < 256; ++c) v[a][c] = static_cast<std::uint8_t>((c * a + 127) / 255);
  }
};

Status run(const Spec& spec, const Flavour& fl, BoundedChannel<SharedFrame>& channel, std::promise<Status>& report) {
  av::ProResMovieSpec ms;
  ms.path = spec.file;
  ms.width = spec.width;
  ms.height = spec.height;
  ms.fps_num = spec.fps_num;
  ms.fps_den = spec.fps_den;
  ms.profile = fl.profile;
  ms.alpha = fl.alpha;
  ms.name = std::string(fl.name);
  ms.timecode = track_timecode(spec);
  auto movie = av::ProResMovie::open(ms);
  if (!movie) {
    report.set_value(fail(movie.error()));
    return fail(movie.error());
  }
  report.set_value({});

  // Kept outside the loop so that its storage is reused from frame to frame.
  std::vector<std::uint8_t> composited;
  for (std::uint32_t i = 0;; ++i) {
    auto got = channel.receive();
    if (got.kind == BoundedChannel<SharedFrame>::Kind::closed) return (*movie)->finish();
    if (got.kind == BoundedChannel<SharedFrame>::Kind::cancel) {
      (*movie)->cancel();
      return fail("cancelled");
    }
    std::span<const std::uint8_t> pixels(**got.item);
    if (!fl.alpha) {
      composite_over_black(pixels, composited);
      pixels = composited;
    }
    // The index starts at 0 and rises by one per received frame. A failed append ends the movie at
    // once, and its error becomes the thread's result.
    if (auto s = (*movie)->append(pixels, i); !s) {
      (*movie)->cancel();
      return s;
    }
  }
}

}  // namespace

const Flavour* flavour(int number) {
  return number >= 0 && number < static_cast<int>(std::size(kFlavours)) ? &kFlavours[number] : nullptr;
}

std::optional<std::string> track_timecode(const Spec& spec) {
  // The optionals are tested before the count is dereferenced; the order matters.
  if (!spec.delivery.timecode || !spec.delivery.frames || *spec.delivery.frames == 0) return std::nullopt;
  return timecode::to_text(*spec.delivery.timecode);
}

void composite_over_black(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  static const Table table;
  out.resize(in.size());
  const std::uint8_t* s = in.data();
  std::uint8_t* d = out.data();
  // Works on whole four-byte pixels only; the i + 3 bound keeps the alpha read inside the input.
  for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
    const auto& row = table.v[s[i + 3]];
    d[i] = row[s[i]];
    d[i + 1] = row[s[i + 1]];
    d[i + 2] = row[s[i + 2]];
    d[i + 3] = 255;
  }
}

Result<ProResWriter> ProResWriter::start(Spec spec) {
  const Flavour* fl = flavour(spec.flavour);
  if (!fl) return fail(fmt::format("there is no ProRes flavour {}", spec.flavour));
  ProResWriter w;
  w.channel_ = std::make_shared<BoundedChannel<SharedFrame>>(kQueued);
  auto report = std::make_shared<std::promise<Status>>();
  auto ready = report->get_future();
  auto thread = WorkerThread::start("prores-writer", [spec = std::move(spec), fl, channel = w.channel_, report]() -> Status {
    auto s = run(spec, *fl, *channel, *report);
    // Runs on each normal return of run, including a failed encode, so that a sender learns nobody
    // is receiving any more.
    channel->hang_up();
    return s;
  });
  if (!thread) return fail("could not start the ProRes writer: " + thread.error());
  w.thread_ = std::move(*thread);
  Status setup;
  try {
    setup = ready.get();
  } catch (const std::future_error&) {
    // The thread ended without a report.
    w.channel_.reset();
    auto s = w.join();
    return fail(s ? std::string("the ProRes writer stopped") : s.error());
  }
  if (!setup) {
    // Dropped before joining, so the writer holds no open channel; the join result would only
    // repeat the setup error.
    w.channel_.reset();
    (void)w.join();
    return fail(setup.error());
  }
  return w;
}

// The current movie is aborted before the new members arrive, because its thread must be ended
// first. The self check keeps an assignment to itself from cancelling its own movie.
ProResWriter& ProResWriter::operator=(ProResWriter&& other) noexcept {
  if (this != &other) {
    abort();
    channel_ = std::move(other.channel_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

ProResWriter::~ProResWriter() { abort(); }

Status ProResWriter::write(SharedFrame frame) {
  if (!channel_) return fail("the ProRes writer is closed");
  if (channel_->send(std::move(frame))) return {};
  // A refused send means the worker has stopped. Joining it brings out the real cause, such as an
  // encoder error, and the general message is used only when the thread reported success.
  channel_.reset();
  auto s = join();
  if (!s) return s;
  return fail("the ProRes writer stopped");
}

Status ProResWriter::finish() {
  if (channel_) {
    channel_->close();
    channel_.reset();
  }
  return join();
}

Status ProResWriter::join() { return thread_.join("the ProRes writer panicked"); }

// Cancel goes before close because run would take a plain close as the order to finish the movie.
// After finish, or on a moved-from writer, channel_ is empty and only the join remains.
void ProResWriter::abort() {
  if (channel_) {
    channel_->cancel();
    channel_->close();
    channel_.reset();
  }
  (void)join();
}

}  // namespace orvane::prores_avf
