// The text recognition command.
#pragma once
#include "commands/dispatch.hpp"

namespace orvane::commands {

void cmd_recognize_text(const CommandCall&, CommandContext&, Answer);

}  // namespace orvane::commands
