// Commands of the hosted service's local side: the session kept in the
// desktop keyring.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_secret_read(const CommandCall&, CommandContext&);
Result<Reply> cmd_secret_write(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
