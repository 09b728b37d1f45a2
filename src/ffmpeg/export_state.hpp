// The process-wide export registry: at most one running session behind a lock,
// and the counter that numbers sessions.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane::ffmpeg {

// A running export as the registry holds it; stopping it kills its encoder,
// aborts its writers and removes its partial outputs.
class ActiveExport {
 public:
  virtual ~ActiveExport() = default;
  virtual void stop() = 0;
};

struct ExportState {
  std::mutex begin_lock;  // serialises begins
  std::mutex slot_lock;   // guards `active`
  std::unique_ptr<ActiveExport> active;
  std::atomic<std::uint64_t> counter{0};

  // Takes any running session out (leaving none) and stops it outside the lock.
  void abort_any();
};

}  // namespace orvane::ffmpeg
