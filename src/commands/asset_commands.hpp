// Commands of the picture store.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

// Takes raw bytes and an "ext" header, while the other three take named JSON arguments.
Result<Reply> cmd_asset_put(const CommandCall&, CommandContext&);
Result<Reply> cmd_asset_read(const CommandCall&, CommandContext&);
Result<Reply> cmd_asset_path(const CommandCall&, CommandContext&);
Result<Reply> cmd_asset_missing(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
