// Commands of render and delivery: the frame stream of an export session, the
// dialog's look-ups before a render, and the encoder's provisioning.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_begin_export(const CommandCall&, CommandContext&);
// Takes the frame's bytes over: they reach the writers without a copy.
Result<Reply> cmd_write_frame(CommandCall&, CommandContext&);
Result<Reply> cmd_finish_export(const CommandCall&, CommandContext&);
Result<Reply> cmd_abort_export(const CommandCall&, CommandContext&);
Result<Reply> cmd_existing_exports(const CommandCall&, CommandContext&);
Result<Reply> cmd_output_dir(const CommandCall&, CommandContext&);
Result<Reply> cmd_ffmpeg_ready(const CommandCall&, CommandContext&);
Result<Reply> cmd_ensure_ffmpeg(const CommandCall&, CommandContext&);
Result<Reply> cmd_cancel_ffmpeg_download(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
