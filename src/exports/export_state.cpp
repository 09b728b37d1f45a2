/*
 * Runs one render at a time, from begin() through frames or slices to finish() or an abort.
 * begin() checks the request, starts the in-process writers and one ffmpeg child for the other
 * formats, and puts the session in the slot. write() puts frames back in order and pushes them to
 * the session's feeder, which calls deliver() to pass them to the outputs. Outputs go to partial
 * paths, and finish() moves them onto their deliveries once all have succeeded. slot_lock guards
 * the session and is taken before live_lock_, whose small record lets a stuck child be killed
 * without the slot.
 */
#include "exports/export_state.hpp"

#include <fmt/format.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>

#include "cloud/cloud_dir.hpp"
#include "exports/encoder_args.hpp"
#include "exports/names.hpp"
#include "exports/provision.hpp"
#include "files/export_dir.hpp"
#include "process/spawn.hpp"
#include "timecode/timecode.hpp"

namespace orvane::exports {
namespace fs = std::filesystem;
using std::chrono::steady_clock;

namespace {

// Columns are key, route, ProRes flavour, bit depth and sequence kind. begin() reads the flavour
// on the ProRes route alone, and the last two on the sequence route alone.
constexpr FormatRoute kRoutes[] = {
    {"prores4444", Route::prores, 0},
    {"prores4444xq", Route::prores, 1},
    {"prores422hq", Route::prores, 2},
    {"prores422", Route::prores, 3},
    {"dpx", Route::sequence, 0, 10, dpx::SequenceKind::dpx},
    {"dpx16", Route::sequence, 0, 16, dpx::SequenceKind::dpx},
    {"tiff", Route::sequence, 0, 16, dpx::SequenceKind::tiff},
    // Debian's encoder gets OpenEXR alpha wrong, so frames are written in process.
    {"exr", Route::sequence, 0, 16, dpx::SequenceKind::exr},
    {"h264", Route::encoder},
    {"dnxhr", Route::encoder},
    {"dnxhr_mxf", Route::encoder},
    {"png", Route::encoder},
};

constexpr const char* kNotRunningWrite = "write_frame: this render's encoder is no longer running";
constexpr const char* kNotRunningFinish = "finish_export: this render's encoder is no longer running";

// Two formats of one request must not write the same delivery.
std::optional<std::string> delivery_clash(const BeginRequest& r) {
  // Unknown keys are passed over here; begin() names them in its own error. Paths are compared
  // with an empty folder, since all outputs of a request go to the same out_dir.
  for (std::size_t i = 0; i < r.formats.size(); ++i) {
    if (!find_route(r.formats[i])) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (!find_route(r.formats[j])) continue;
      if (r.formats[i] == r.formats[j]) return fmt::format("The format {} is selected twice.", r.formats[i]);
      auto a = delivery_path("", r.basename, r.formats[j]);
      if (a == delivery_path("", r.basename, r.formats[i])) {
        return fmt::format("The formats {} and {} would both write {}; choose one of them.", r.formats[j], r.formats[i],
                           path_text(a));
      }
    }
  }
  for (std::size_t i = 0; i < r.scaled.size(); ++i) {
    auto mine = delivery_path("", r.scaled[i].basename, "h264");
    bool taken = r.scaled[i].basename == r.basename && std::ranges::count(r.formats, std::string("h264")) > 0;
    for (std::size_t j = 0; j < i && !taken; ++j) taken = r.scaled[j].basename == r.scaled[i].basename;
    if (taken) return fmt::format("Two H.264 copies would both write {}.", path_text(mine));
  }
  return std::nullopt;
}

// A scaled copy is no larger than the frame either way, and at least 2 pixels each way.
std::optional<std::string> bad_scale(const BeginRequest& r) {
  for (const auto& s : r.scaled) {
    if (s.width < 2 || s.height < 2 || s.width > r.width || s.height > r.height) {
      return fmt::format("bad size {}x{} for a copy of {}x{} frames", s.width, s.height, r.width, r.height);
    }
  }
  return std::nullopt;
}

bool same_path(const fs::path& a, const fs::path& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void remove_any(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
}

bool exists_nofollow(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::span<const FormatRoute> format_routes() { return kRoutes; }

const FormatRoute* find_route(std::string_view key) {
  for (const auto& r : kRoutes) {
    if (r.key == key) return &r;
  }
  return nullptr;
}

MoveOps system_move_ops() {
  return {[](const fs::path& a, const fs::path& b) {
            return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
          },
          [](const fs::path& a, const fs::path& b) { return ::rename(a.c_str(), b.c_str()) == 0 ? 0 : errno; }};
}

Status move_into_place(const fs::path& partial, const fs::path& delivery, const MoveOps& ops) {
  std::error_code ec;
  // A plain rename will do for a file, which replaces an old one in one step, or when the target
  // name is free. A folder that meets something already there needs the steps below, since rename
  // cannot replace a filled folder.
  if (!fs::is_directory(fs::symlink_status(partial, ec)) || !exists_nofollow(delivery)) {
    if (int e = ops.rename(partial, delivery)) return fail(std::strerror(e));
    return {};
  }
  fs::path aside = set_aside_path(delivery);
  remove_any(aside);
  // One atomic swap where the file system offers it; the old folder then sits
  // under the partial's name.
  if (ops.exchange && ops.exchange(partial, delivery) == 0) {
    remove_any(partial);
    return {};
  }
  // Without the swap the old delivery waits at aside while the new one moves in, and is renamed
  // back if that second rename fails.
  if (int e = ops.rename(delivery, aside)) return fail(std::strerror(e));
  if (int e = ops.rename(partial, delivery)) {
    ops.rename(aside, delivery);
    return fail(std::strerror(e));
  }
  remove_any(aside);
  return {};
}

void ActiveExport::discard_partials() const {
  for (std::size_t i = 0; i < std::min(partials.size(), deliveries.size()); ++i) {
    // Where both paths are equal the partial is the delivery itself, and removing it would delete
    // the delivery.
    if (!same_path(partials[i], deliveries[i])) remove_any(partials[i]);
  }
}

void ActiveExport::abort_writers() {
  for (auto& w : prores) w->abort();
  for (auto& w : sequences) w->abort();
}

// The feeder calls this for each frame. The first output to fail ends the call, so those after it
// do not get that frame. When the encoder's pipe breaks, ffmpeg's own last lines are preferred to
// the system's text.
Status ActiveExport::deliver(std::uint32_t index, const FrameBytes& frame) {
  for (auto& w : prores) {
    if (auto ok = w->write(frame); !ok)
      return fail(fmt::format("ProRes stopped during frame {}: {}", index, ok.error()));
  }
  for (auto& w : sequences) {
    if (auto ok = w->write(frame); !ok) return fail(fmt::format("DPX stopped during frame {}: {}", index, ok.error()));
  }
  if (encoder) {
    if (!encoder->input_open()) return fail("write_frame: stream already closed");
    if (auto ec = encoder->write(*frame)) {
      std::string tail = encoder->take_stderr_tail();
      if (!tail.empty()) return fail(fmt::format("ffmpeg stopped during frame {}:\n{}", index, tail));
      return fail(fmt::format("write frame {}: {}", index, ec.message()));
    }
  }
  return {};
}

// Tears down a session already taken out of the slot, without delivering it. The order matters:
// the feeder is cancelled before the pipe it writes to is closed, the child is reaped before its
// error reader is awaited, and the partials go after the writers have been aborted.
void ActiveExport::stop() {
  // The kill frees a feeder stuck on the encoder's pipe, so it can be waited for.
  if (encoder) encoder->kill();
  if (feeder) feeder->cancel();
  if (encoder) {
    encoder->close_input();
    encoder->kill();
    (void)encoder->wait();
  }
  abort_writers();
  if (encoder) encoder->join_reader();
  discard_partials();
  encoder.reset();
  prores.clear();
  sequences.clear();
  awake.reset();
}

ExportState::ExportState() : ExportState(ExportOptions{}) {}

ExportState::ExportState(ExportOptions options) : options_(std::move(options)) {
  if (!options_.encoder) options_.encoder = [] { return ensure_ffmpeg_path(); };
  if (!options_.now) options_.now = [] { return steady_clock::now(); };
  if (!options_.holds) options_.holds = &power::process_holds();
}

// The watchdog calls back into this object, so its thread ends before anything is torn down.
ExportState::~ExportState() {
  if (watchdog_.joinable()) {
    watchdog_.request_stop();
    watchdog_.join();
  }
  abort_any();
}

steady_clock::time_point ExportState::now() const { return options_.now(); }

bool ExportState::stale(steady_clock::time_point last) const {
  return std::chrono::duration_cast<std::chrono::seconds>(now() - last) >= options_.idle_limit;
}

// Kills the recorded child under live_lock_ alone, so it works while a write() holds slot_lock and
// waits on a full queue. Returns the session number, or 0 when there is none or `which` turns it
// down. The session stays in the slot until the caller takes it out.
std::uint64_t ExportState::kill_live(const std::function<bool(const Live&)>& which) {
  std::lock_guard lock(live_lock_);
  if (live_.session == 0 || !which(live_)) return 0;
  // The child is reaped only after it has left this record, so the pid is still ours.
  if (live_.pid > 0) ::kill(live_.pid, SIGKILL);
  return live_.session;
}

void ExportState::clear_live(std::uint64_t session) {
  std::lock_guard lock(live_lock_);
  if (live_.session == session) live_ = Live{};
}

// Moves the session out under the lock, so just one of finish(), an abort or the watchdog gets it.
// Its live record is cleared in the same step, before the caller reaps the child and the system
// can reuse the process number. The slow work then runs without slot_lock.
std::unique_ptr<ActiveExport> ExportState::take_if(const std::function<bool(const ActiveExport&)>& which) {
  std::lock_guard lock(slot_lock);
  if (!active || !which(*active)) return nullptr;
  auto taken = std::move(active);
  clear_live(taken->session);
  return taken;
}

void ExportState::start_watchdog() {
  if (!options_.watchdog) return;
  std::call_once(watchdog_once_, [this] {
    watchdog_ = std::jthread([this](std::stop_token stop) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      while (!stop.stop_requested()) {
        // The predicate is never true, so the wait lasts its full second unless the destructor
        // asks for a stop. The mutex guards nothing shared; the wait just needs one.
        cv.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
        if (!stop.stop_requested()) abort_if_idle();
      }
    });
  });
}

// Checks the request before it touches a running session or the disk. begin_lock then keeps a
// second begin() out while partials are cleared and writers start, which happens without
// slot_lock. The new session enters the slot last, so a failure after the takeover leaves the slot
// empty.
Result<Begun> ExportState::begin(const BeginRequest& r) {
  std::optional<Timecode> tc;
  if (r.timecode) {
    auto parsed = timecode::parse(*r.timecode, r.fps_num, r.fps_den);
    if (!parsed) return fail(parsed.error());
    tc = *parsed;
  }
  if (r.formats.empty()) return fail("no formats selected");
  if (r.width == 0 || r.height == 0 || r.width > kMaxSide || r.height > kMaxSide) {
    return fail(fmt::format("bad frame size {}x{}", r.width, r.height));
  }
  if (r.fps_num == 0 || r.fps_den == 0) return fail(fmt::format("bad frame rate {}/{}", r.fps_num, r.fps_den));
  if (auto clash = delivery_clash(r)) return fail(*clash);
  if (auto bad = bad_scale(r)) return fail(*bad);
  if (!r.scaled.empty() && r.formats != std::vector<std::string>{"h264"}) {
    return fail("Scaled copies go with an H.264 render alone.");
  }
  std::uint64_t frame_bytes = 0;
  // Four bytes a pixel: 1920x1080 gives 8294400. write() holds each frame to exactly this size.
  if (__builtin_mul_overflow(std::uint64_t{r.width}, std::uint64_t{r.height}, &frame_bytes) ||
      __builtin_mul_overflow(frame_bytes, std::uint64_t{4}, &frame_bytes)) {
    return fail(fmt::format("bad frame size {}x{}", r.width, r.height));
  }

  std::lock_guard begin_guard(begin_lock);
  start_watchdog();

  // A session idle past the limit is taken over; its child is killed first in
  // case a write is stuck on it while holding the slot.
  std::uint64_t killed = kill_live([this](const Live& l) { return stale(l.last); });
  {
    std::unique_ptr<ActiveExport> old;
    {
      std::lock_guard lock(slot_lock);
      if (active) {
        // The killed session goes even if a write has refreshed its time since, because its child
        // is dead.
        if (!stale(active->last_activity) && active->session != killed) return fail("A render is already running.");
        old = std::move(active);
        clear_live(old->session);
      }
    }
    // Runs outside slot_lock, since it can wait long, but before new partials are made: the old
    // session may use the same paths, and its stop() deletes them.
    if (old) old->stop();
  }

  auto cloud = cloud::cloud_dir();
  if (!cloud) return fail(cloud.error());
  if (auto ok = files::export_dir(r.out_dir, r.basename, {*cloud / "proxies"}); !ok) return fail(ok.error());
  for (const auto& s : r.scaled) {
    if (auto ok = files::export_dir(r.out_dir, s.basename, {*cloud / "proxies"}); !ok) return fail(ok.error());
  }
  std::error_code ec;
  fs::create_directories(r.out_dir, ec);
  if (ec) return fail("create out dir: " + ec.message());

  Args args = input_args(r.width, r.height, r.fps_num, r.fps_den);
  // With scaled copies every H.264 output takes its frames from one graph, labelled in order.
  std::vector<std::string> labels;
  if (!r.scaled.empty()) {
    // Entry 0 is the full-size output, so copy k reads label k + 1: two copies make [v0], [v1] and
    // [v2]. mapped() returns views into labels, which must not change once they are in use.
    std::vector<std::optional<FrameSize>> sizes{std::nullopt};
    for (const auto& s : r.scaled) sizes.push_back(FrameSize{s.width, s.height});
    for (std::size_t k = 0; k < sizes.size(); ++k) labels.push_back(fmt::format("[v{}]", k));
    args.insert(args.end(), {"-filter_complex", ladder_graph(sizes)});
  }
  auto mapped = [&](std::size_t k) { return labels.empty() ? std::string_view{} : std::string_view(labels[k]); };
  auto session = std::make_unique<ActiveExport>();
  Delivery delivery{r.frames, tc};
  int encoder_outputs = 0;
  for (const auto& key : r.formats) {
    const FormatRoute* route = find_route(key);
    bool has_writer =
        route && (route->route == Route::encoder || (route->route == Route::sequence && options_.writers.sequence) ||
                  (route->route == Route::prores && options_.writers.prores));
    if (!has_writer) return fail("unknown format: " + key);
    fs::path target = delivery_path(r.out_dir, r.basename, key);
    fs::path partial;
    switch (route->route) {
      case Route::sequence: {
        partial = partial_dir(target);
        remove_any(partial);
        dpx::SequenceSpec spec{
            partial,     r.width, r.height, r.fps_num, r.fps_den, route->bits, route->kind == dpx::SequenceKind::tiff,
            route->kind, delivery};
        auto w = options_.writers.sequence(spec);
        if (!w) return fail(w.error());
        session->sequences.push_back(std::move(*w));
        break;
      }
      case Route::prores: {
        partial = partial_path(target);
        fs::remove(partial, ec);
        prores_avf::Spec spec{partial, route->flavour, r.width, r.height, r.fps_num, r.fps_den, delivery};
        auto w = options_.writers.prores(spec);
        if (!w) return fail(w.error());
        session->prores.push_back(std::move(*w));
        break;
      }
      case Route::encoder: {
        auto out = output_args({key, r.basename, tc, r.fps_num, r.fps_den, target, mapped(0)});
        if (!out) return fail(out.error());
        args.insert(args.end(), out->begin(), out->end());
        partial = is_folder_format(key) ? partial_dir(target) : partial_path(target);
        ++encoder_outputs;
        break;
      }
    }
    // Entry i of partials belongs to entry i of deliveries; finish() and discard_partials() pair
    // them by index.
    session->partials.push_back(partial);
    session->deliveries.push_back(target);
  }
  for (std::size_t k = 0; k < r.scaled.size(); ++k) {
    const auto& s = r.scaled[k];
    fs::path target = delivery_path(r.out_dir, s.basename, "h264");
    auto out = output_args({"h264", s.basename, tc, r.fps_num, r.fps_den, target, mapped(k + 1)});
    if (!out) return fail(out.error());
    args.insert(args.end(), out->begin(), out->end());
    session->partials.push_back(partial_path(target));
    session->deliveries.push_back(target);
    ++encoder_outputs;
  }

  if (encoder_outputs > 0) {
    auto program = options_.encoder();
    if (!program) return fail(program.error());
    auto enc = Encoder::start(*program, args);
    if (!enc) return fail(enc.error());
    session->encoder.emplace(std::move(*enc));
  }

  session->session = ++counter;
  session->last_activity = now();
  session->awake.emplace(*options_.holds);
  session->next_index = 0;
  session->frame_bytes = frame_bytes;
  // The raw pointer stays good because the session lives on the heap: moving its unique_ptr into
  // the slot and out again does not move the object.
  session->feeder = std::make_unique<FrameFeeder>(
      [s = session.get()](std::uint32_t index, const FrameBytes& frame) { return s->deliver(index, frame); });

  Begun begun{session->session, {}};
  for (const auto& d : session->deliveries) begun.paths.push_back(path_text(d));
  {
    // Slot lock first, then live lock, as in take_if() and write(); the other order could deadlock
    // against them. Both are held so that the session and its record appear together.
    std::lock_guard lock(slot_lock);
    std::lock_guard live(live_lock_);
    live_ = Live{session->session, session->encoder ? session->encoder->pid() : -1, session->last_activity};
    active = std::move(session);
  }
  return begun;
}

Status ExportState::write(std::uint64_t session, std::uint32_t index, std::span<const std::uint8_t> frame) {
  return write(session, index, std::make_shared<const std::vector<std::uint8_t>>(frame.begin(), frame.end()));
}

namespace {

// Why frame `index` is not taken now: it was handed on already, or lies beyond
// the frames a session takes ahead of the next one.
std::optional<std::string> out_of_order(const ActiveExport& s, std::uint32_t index) {
  // The first test keeps the unsigned subtraction from wrapping. With next_index 10, frames from
  // 10 to 9 + kFramesAhead are in range, frame 9 is refused as out of order, and a frame already
  // parked is refused as a repeat.
  if (index >= s.next_index && index - s.next_index < kFramesAhead) {
    if (!s.parked.contains(index)) return std::nullopt;
    return fmt::format("write_frame {}: the frame was sent twice", index);
  }
  return fmt::format("write_frame: frames must stream in order (expected {}, got {})", s.next_index, index);
}

}  // namespace

// Takes whole frames in any order inside the window. slot_lock is held to the end, even while a
// push waits, so frames reach the feeder in one sequence. A null frame counts as 0 bytes and fails
// the size check.
Status ExportState::write(std::uint64_t session, std::uint32_t index, FrameBytes frame) {
  std::lock_guard lock(slot_lock);
  if (!active || active->session != session) return fail(kNotRunningWrite);
  ActiveExport& s = *active;
  if (auto why = out_of_order(s, index)) return fail(*why);
  std::size_t size = frame ? frame->size() : 0;
  if (size != s.frame_bytes) {
    return fail(fmt::format("write_frame {}: a frame is {} bytes, got {}", index, s.frame_bytes, size));
  }
  s.last_activity = now();
  {
    std::lock_guard live(live_lock_);
    // Copied to the live record so that kill_live() can judge idleness without the slot.
    if (live_.session == session) live_.last = s.last_activity;
  }
  // With frame 4 due, 6 and 5 are parked; when 4 comes, the loop below pushes 4, 5 and 6 and
  // leaves next_index at 7.
  if (index != s.next_index) {
    s.parked.emplace(index, std::move(frame));
    return {};
  }
  // This frame, then those parked behind it; each push waits while the queue is full (the stream's back-pressure).
  for (;;) {
    if (auto ok = s.feeder->push(index, std::move(frame)); !ok) return ok;
    ++s.next_index;
    auto behind = s.parked.find(s.next_index);
    if (behind == s.parked.end()) return {};
    index = behind->first;
    frame = std::move(behind->second);
    s.parked.erase(behind);
  }
}

// Rounds the step up, so the last slices may be short or empty. For 10 bytes in 4 slices the step
// is 3 and the sizes are 3, 3, 3, 1; for 5 bytes the step is 2 and the sizes are 2, 2, 1, 0.
// slices must not be 0, which write_slice() checks first.
SliceRange slice_range(std::uint64_t frame_bytes, std::uint32_t slice, std::uint32_t slices) {
  std::uint64_t step = (frame_bytes + slices - 1) / slices;
  std::uint64_t begin = std::min(frame_bytes, step * slice);
  return {begin, std::min(frame_bytes, begin + step) - begin};
}

Status ExportState::write_slice(std::uint64_t session, std::uint32_t index, std::uint32_t slice, std::uint32_t slices,
                                std::span<const std::uint8_t> bytes) {
  return write_slice(session, index, slice, slices, bytes.size(),
                     [bytes](std::span<std::uint8_t> into) -> Result<std::uint64_t> {
                       std::copy_n(bytes.begin(), std::min(into.size(), bytes.size()), into.begin());
                       return bytes.size();
                     });
}

// Claims a slice under slot_lock, fills it without that lock, then counts it as copied. The call
// that completes the count passes the frame to write(), so senders may work on different slices at
// once.
Status ExportState::write_slice(std::uint64_t session, std::uint32_t index, std::uint32_t slice, std::uint32_t slices,
                                std::optional<std::uint64_t> length, const SliceSource& source) {
  auto size_text = [&](std::uint64_t want, std::uint64_t got) {
    return fmt::format("write_frame {}: slice {} of {} is {} bytes, got {}", index, slice, slices, want, got);
  };
  std::shared_ptr<FrameAssembly> frame;
  // Under the slot lock: whether `frame` is still the one the session assembles at its index.
  auto assembling = [&](const std::shared_ptr<FrameAssembly>& f) {
    // Compares the pointer as well, since the index may by now belong to a new assembly.
    if (!active || active->session != session) return false;
    auto at = active->assemblies.find(index);
    return at != active->assemblies.end() && at->second == f;
  };
  SliceRange range;
  const std::uint64_t bit = std::uint64_t{1} << (slice % kMaxSlices);
  {
    std::lock_guard lock(slot_lock);
    if (!active || active->session != session) return fail(kNotRunningWrite);
    ActiveExport& s = *active;
    if (auto why = out_of_order(s, index)) return fail(*why);
    if (slices == 0 || slices > kMaxSlices || slice >= slices) {
      return fail(fmt::format("write_frame {}: there is no slice {} of {}", index, slice, slices));
    }
    range = slice_range(s.frame_bytes, slice, slices);
    if (length && *length != range.size) return fail(size_text(range.size, *length));
    auto& assembly = s.assemblies[index];
    // The first slice, or one from a different split, starts a fresh buffer. Calls still filling
    // the old one keep it alive through their own shared_ptr.
    if (!assembly || assembly->slices != slices) {
      assembly = std::make_shared<FrameAssembly>();
      assembly->slices = slices;
      assembly->bytes = s.buffers->take(s.frame_bytes);
    }
    frame = assembly;
    if (frame->claimed & bit)
      return fail(fmt::format("write_frame {}: slice {} of {} was sent twice", index, slice, slices));
    frame->claimed |= bit;
  }
  // The slices of one frame land side by side, outside the slot lock.
  std::span<std::uint8_t> place(frame->bytes->data() + range.offset, range.size);
  auto got = source(place);
  if (!got || *got != range.size) {
    // Not in place: the slice may be sent again.
    std::lock_guard lock(slot_lock);
    if (assembling(frame)) frame->claimed &= ~bit;
    if (!got)
      return fail(
          fmt::format("write_frame {}: slice {} of {} could not be read: {}", index, slice, slices, got.error()));
    return fail(size_text(range.size, *got));
  }
  {
    std::lock_guard lock(frame->copy_lock);
    // Counts copied slices, not claimed ones: with 4 slices, the first three calls to get here
    // return and just the fourth goes on. The lock also makes the bytes of the other calls visible
    // to it.
    if (++frame->copied < frame->slices) return {};
  }
  {
    std::lock_guard lock(slot_lock);
    // The assembly leaves the map before its bytes move on. write() takes slot_lock itself, so
    // this block lets go of it first.
    if (assembling(frame)) active->assemblies.erase(index);
  }
  return write(session, index, FrameBytes(std::move(frame->bytes)));
}

// Takes the session out of the slot first, so later writes and aborts no longer find it. The
// feeder then hands over its queued frames, the outputs are closed and checked, and the moves
// start only when all have succeeded.
Result<std::vector<std::string>> ExportState::finish(std::uint64_t session) {
  auto s = take_if([&](const ActiveExport& a) { return a.session == session; });
  if (!s) return fail(kNotRunningFinish);
  if (auto fed = s->feeder->drain(); !fed) {
    s->stop();
    return fail(fed.error());
  }
  auto failed = [&](std::string text) -> Result<std::vector<std::string>> {
    s->abort_writers();
    s->discard_partials();
    return fail(std::move(text));
  };
  if (s->encoder) {
    // The end of input makes ffmpeg write out the rest and exit; waiting with the pipe still open
    // would hang.
    s->encoder->close_input();
    auto status = s->encoder->wait();
    if (!status) return failed("ffmpeg wait: " + status.error());
    if (!process::exited_ok(*status)) return failed("ffmpeg failed:\n" + s->encoder->take_stderr_tail());
    s->encoder->join_reader();
  }
  for (auto& w : s->prores) {
    if (auto ok = w->finish(); !ok) return failed("ProRes failed: " + ok.error());
  }
  for (auto& w : s->sequences) {
    if (auto ok = w->finish(); !ok) return failed("DPX failed: " + ok.error());
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min(s->partials.size(), s->deliveries.size()); ++i) {
    if (auto moved = move_into_place(s->partials[i], s->deliveries[i]); !moved) {
      return failed("could not move the finished render into place: " + moved.error());
    }
  }
  for (const auto& d : s->deliveries) out.push_back(path_text(d));
  return out;
}

void ExportState::abort(std::uint64_t session) {
  // The kill comes first, without slot_lock: a write() held up by a full pipe keeps that lock, and
  // take_if() would wait for it. With the child dead the pipe breaks, so the feeder is no longer
  // stuck on it.
  kill_live([&](const Live& l) { return l.session == session; });
  if (auto s = take_if([&](const ActiveExport& a) { return a.session == session; })) s->stop();
}

void ExportState::abort_any() {
  kill_live([](const Live&) { return true; });
  if (auto s = take_if([](const ActiveExport&) { return true; })) s->stop();
}

void ExportState::abort_if_idle() {
  std::uint64_t killed = kill_live([this](const Live& l) { return stale(l.last); });
  auto s = take_if([&](const ActiveExport& a) { return a.session == killed || stale(a.last_activity); });
  if (s) s->stop();
}

}  // namespace orvane::exports
