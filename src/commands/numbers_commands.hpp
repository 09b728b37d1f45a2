// The Numbers conversion command.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_numbers_bytes_to_xlsx(const CommandCall& call, CommandContext& ctx);

}  // namespace orvane::commands
