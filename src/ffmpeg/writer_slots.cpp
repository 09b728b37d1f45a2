#include "ffmpeg/writer_slots.hpp"

namespace orvane::ffmpeg {

// The sequence and ProRes writers are not part of this build yet.
WriterSlots default_writer_slots() { return {}; }

}  // namespace orvane::ffmpeg
