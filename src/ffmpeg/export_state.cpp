/*
 * Empties the export slot under its lock, so of two concurrent aborts just one stops the session.
 */
#include "ffmpeg/export_state.hpp"

namespace orvane::ffmpeg {

void ExportState::abort_any() {
  std::unique_ptr<ActiveExport> taken;
  {
    std::lock_guard lock(slot_lock);
    taken = std::move(active);
  }
  if (taken) taken->stop();
}

}  // namespace orvane::ffmpeg
