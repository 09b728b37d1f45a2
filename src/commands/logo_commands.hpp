// Commands of the logo library: its address, and one file fetched from it.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_logo_library_base(const CommandCall&, CommandContext&);
Result<Reply> cmd_logo_library_fetch(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
