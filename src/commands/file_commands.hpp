// Commands over the user's own files: fenced read and write, search by name.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_read_file(const CommandCall&, CommandContext&);
Result<Reply> cmd_write_file(const CommandCall&, CommandContext&);
Result<Reply> cmd_find_named_files(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
