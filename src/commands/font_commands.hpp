// Commands of the installed-font catalogue.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_list_fonts(const CommandCall&, CommandContext&);
Result<Reply> cmd_load_font_family(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
