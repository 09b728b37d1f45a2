/*
 * Encodes a stream of shared RGBA frames into one ProRes movie on a worker thread.
 * ProResWriter::start looks the flavour up, hands run to a FrameFeed and waits on a promise that
 * run fulfils once the movie has opened or failed to, so setup errors come back from start itself.
 * After that run takes frames from the channel in order until it is closed, which finishes the
 * movie, or cancelled, which discards it. The remaining methods only forward to the feed.
 */
#include "prores/prores_writer.hpp"

#include <fmt/format.h>

#include <future>

#include "prores/libav_movie.hpp"

namespace orvane::prores_avf {

namespace {

constexpr std::size_t kQueued = 2;

// The position in this table is the flavour number in Spec, so reordering or inserting rows
// changes what existing numbers select.
constexpr Flavour kFlavours[] = {
    {"prores4444", "ProRes 4444", 4, true},
    {"prores4444xq", "ProRes 4444 XQ", 5, true},
    {"prores422hq", "ProRes 422 HQ", 3, false},
    {"prores422", "ProRes 422", 2, false},
};

// Premultiplied colour by alpha row and colour column. Adding 127 before dividing rounds to
// nearest: alpha 128 with colour 101 gives 13055 / 255 = 51, where plain division of 12928 would
// give 50.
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
    // Reported before returning, since start is blocked on this promise; the same error is also
    // the thread's own result.
    report.set_value(fail(movie.error()));
    return fail(movie.error());
  }
  report.set_value({});

  std::vector<std::uint8_t> composited;
  for (std::uint32_t i = 0;; ++i) {
    auto got = channel.receive();
    if (got.kind == BoundedChannel<SharedFrame>::Kind::closed) return (*movie)->finish();
    if (got.kind == BoundedChannel<SharedFrame>::Kind::cancel) {
      (*movie)->cancel();
      return fail("cancelled");
    }
    // A view into the shared frame, valid while got holds it, which lasts through append.
    std::span<const std::uint8_t> pixels(**got.item);
    if (!fl.alpha) {
      composite_over_black(pixels, composited);
      pixels = composited;
    }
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
  if (!spec.delivery.timecode || !spec.delivery.frames || *spec.delivery.frames == 0) return std::nullopt;
  return timecode::to_text(*spec.delivery.timecode);
}

void composite_over_black(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out) {
  // Built once, on the first call, and only read afterwards.
  static const Table table;
  out.resize(in.size());
  const std::uint8_t* s = in.data();
  std::uint8_t* d = out.data();
  for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
    const auto& row = table.v[s[i + 3]];
    d[i] = row[s[i]];
    d[i + 1] = row[s[i + 1]];
    d[i + 2] = row[s[i + 2]];
    d[i + 3] = 255;
  }
}

Result<ProResWriter> ProResWriter::start(Spec spec) {
  // Points into the static table, so the worker can keep using it after start returns.
  const Flavour* fl = flavour(spec.flavour);
  if (!fl) return fail(fmt::format("there is no ProRes flavour {}", spec.flavour));
  ProResWriter w;
  auto report = std::make_shared<std::promise<Status>>();
  auto ready = report->get_future();
  auto feed = FrameFeed::start(
      "prores-writer", "ProRes writer", kQueued,
      [spec = std::move(spec), fl, report](FrameFeed::Channel& channel) { return run(spec, *fl, channel, *report); });
  if (!feed) return fail(feed.error());
  w.feed_ = std::move(*feed);
  Status setup;
  try {
    setup = ready.get();
  } catch (const std::future_error&) {
    // The thread ended without a report.
    auto s = w.finish();
    return fail(s ? std::string("the ProRes writer stopped") : s.error());
  }
  // run has already given up here, so finish only collects the thread and its result, which
  // repeats the setup error, is dropped.
  if (!setup) {
    (void)w.finish();
    return fail(setup.error());
  }
  return w;
}

Status ProResWriter::write(SharedFrame frame) { return feed_.write(std::move(frame)); }
Status ProResWriter::finish() { return feed_.finish(); }
Status ProResWriter::join() { return feed_.join(); }
void ProResWriter::abort() { feed_.abort(); }

}  // namespace orvane::prores_avf
