// The process-wide export registry: at most one running session behind a lock,
// the counter that numbers sessions, and the routing of each format key to the
// writer that produces it.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "exports/encoder.hpp"
#include "exports/frame_feeder.hpp"
#include "exports/writer_slots.hpp"
#include "frames/frame_pool.hpp"
#include "base/result.hpp"
#include "power/awake.hpp"

namespace orvane::exports {

enum class Route { prores, sequence, encoder };

struct FormatRoute {
  std::string_view key;
  Route route;
  int flavour = 0;  // ProRes
  std::uint32_t bits = 0;
  dpx::SequenceKind kind = dpx::SequenceKind::dpx;
};

std::span<const FormatRoute> format_routes();
const FormatRoute* find_route(std::string_view key);

// One more H.264 output of the same frames, scaled down, under its own name in the same folder.
struct ScaledOutput {
  std::string basename;
  std::uint32_t width = 0, height = 0;
};

struct BeginRequest {
  std::filesystem::path out_dir;
  std::string basename;
  std::uint32_t width = 0, height = 0, fps_num = 0, fps_den = 0;
  std::vector<std::string> formats;
  std::optional<std::string> timecode;
  std::optional<std::uint32_t> frames;
  std::vector<ScaledOutput> scaled = {};
};

struct Begun {
  std::uint64_t session = 0;
  std::vector<std::string> paths;
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

struct ExportOptions {
  WriterSlots writers = default_writer_slots();
  std::function<Result<std::filesystem::path>()> encoder;  // default: the provisioned encoder
  Clock now;                                               // default: the steady clock
  std::chrono::seconds idle_limit{120};
  bool watchdog = true;           // aborts a session idle past the limit
  power::Holds* holds = nullptr;  // default: the process-wide count
};

// The largest frame side a session accepts.
inline constexpr std::uint32_t kMaxSide = 16384;

// A frame sent as several slices at once: each is copied to its place in the
// frame, and the frame goes to the session when the last copy is done.
struct FrameAssembly {
  std::uint32_t slices = 0;
  std::uint64_t claimed = 0;  // a bit per slice received; under the slot lock
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  std::mutex copy_lock;
  std::uint32_t copied = 0;  // under copy_lock
};

// The most slices one frame may be sent in.
inline constexpr std::uint32_t kMaxSlices = 64;

// Frames a session takes from the next one it hands on: the next frame may
// travel while the one before it still does, and still reaches the writers
// after it.
inline constexpr std::uint32_t kFramesAhead = 3;

// Where slice `slice` of `slices` lies in a frame of `frame_bytes`: equal
// slices of the frame's bytes divided rounding up, the last one shorter.
struct SliceRange {
  std::uint64_t offset = 0, size = 0;
};
SliceRange slice_range(std::uint64_t frame_bytes, std::uint32_t slice, std::uint32_t slices);

// One running session.
struct ActiveExport {
  std::vector<WriterPtr> prores;
  std::vector<WriterPtr> sequences;
  std::vector<std::filesystem::path> partials;
  std::vector<std::filesystem::path> deliveries;
  std::optional<Encoder> encoder;
  std::uint64_t session = 0;
  std::uint32_t next_index = 0;  // the next frame handed on to the writers
  std::uint64_t frame_bytes = 0;
  std::chrono::steady_clock::time_point last_activity;
  std::optional<power::Awake> awake;
  std::map<std::uint32_t, std::shared_ptr<FrameAssembly>> assemblies;  // frames whose slices are arriving
  std::map<std::uint32_t, FrameBytes> parked;              // whole frames that came before the one ahead of them
  std::shared_ptr<FramePool> buffers = FramePool::make();  // what assemblies are copied into
  // Last, so that it stops before the writers it feeds go.
  std::unique_ptr<FrameFeeder> feeder;

  // Gives one accepted frame to every writer and the encoder, in that order.
  Status deliver(std::uint32_t index, const FrameBytes& frame);
  // Kills the encoder, aborts the writers and removes the partial outputs.
  void stop();
  void discard_partials() const;
  void abort_writers();
};

// How a finished output is moved over its delivery; each returns 0 or an errno.
struct MoveOps {
  std::function<int(const std::filesystem::path&, const std::filesystem::path&)> exchange;
  std::function<int(const std::filesystem::path&, const std::filesystem::path&)> rename;
};
MoveOps system_move_ops();

// Moves a partial output to its delivery; a folder replaces an existing
// delivery as a whole. The failure is the system's text.
Status move_into_place(const std::filesystem::path& partial, const std::filesystem::path& delivery,
                       const MoveOps& ops = system_move_ops());

struct ExportState {
  ExportState();
  explicit ExportState(ExportOptions options);
  ~ExportState();
  ExportState(const ExportState&) = delete;
  ExportState& operator=(const ExportState&) = delete;

  Result<Begun> begin(const BeginRequest& request);
  // Accepts the frame into the session's queue and returns; a failure of an
  // earlier frame is told here, or by finish.
  Status write(std::uint64_t session, std::uint32_t index, FrameBytes frame);
  Status write(std::uint64_t session, std::uint32_t index, std::span<const std::uint8_t> frame);
  // One slice of a frame; the frame is written, as by `write`, when its last
  // slice has arrived, and that slice's answer is the write's.
  Status write_slice(std::uint64_t session, std::uint32_t index, std::uint32_t slice, std::uint32_t slices,
                     std::span<const std::uint8_t> bytes);
  // The same with the slice's bytes read by `source` straight into their
  // place in the frame: it fills what it is given and answers the body's whole
  // length. A `length` announced beforehand is checked before anything is read.
  using SliceSource = std::function<Result<std::uint64_t>(std::span<std::uint8_t> into)>;
  Status write_slice(std::uint64_t session, std::uint32_t index, std::uint32_t slice, std::uint32_t slices,
                     std::optional<std::uint64_t> length, const SliceSource& source);
  Result<std::vector<std::string>> finish(std::uint64_t session);
  void abort(std::uint64_t session);
  // Takes any running session out (leaving none) and stops it outside the lock.
  void abort_any();
  // Stops the running session when it has been idle for the limit or longer.
  void abort_if_idle();

  std::mutex begin_lock;  // serialises begins
  std::mutex slot_lock;   // guards `active`
  std::unique_ptr<ActiveExport> active;
  std::atomic<std::uint64_t> counter{0};

 private:
  // The running session's child, reachable without the slot lock, so a write
  // stuck on an encoder that stopped reading cannot hold off abort or quit.
  struct Live {
    std::uint64_t session = 0;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point last;
  };

  std::chrono::steady_clock::time_point now() const;
  bool stale(std::chrono::steady_clock::time_point last) const;
  // Kills the live child when `which` picks it; the session killed, or 0.
  std::uint64_t kill_live(const std::function<bool(const Live&)>& which);
  std::unique_ptr<ActiveExport> take_if(const std::function<bool(const ActiveExport&)>& which);
  void clear_live(std::uint64_t session);
  void start_watchdog();

  ExportOptions options_;
  std::mutex live_lock_;
  Live live_;
  std::once_flag watchdog_once_;
  std::jthread watchdog_;
};

}  // namespace orvane::exports
