// Commands of the application shell: readiness and the updater's probes.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

Result<Reply> cmd_app_ready(const CommandCall&, CommandContext&);
Result<Reply> cmd_macos_version(const CommandCall&, CommandContext&);
Result<Reply> cmd_update_installable(const CommandCall&, CommandContext&);

}  // namespace orvane::commands
