/*
 * Converts a Numbers document, sent as base64 text, to a spreadsheet.
 */
#include "commands/numbers_commands.hpp"

#include "commands/args.hpp"
#include "numbers/numbers.hpp"
#include "numbers/soffice.hpp"

namespace orvane::commands {

Result<Reply> cmd_numbers_bytes_to_xlsx(const CommandCall& call, CommandContext&) {
  auto b64 = arg_text(call, "b64");
  if (!b64) return fail(b64.error());
  // The conversion step is passed in as an argument, so another converter can be put in here
  // without changing how the command is answered.
  auto converter = [](const auto& doc, const auto& dir, auto limit) {
    return numbers::convert_with_soffice(doc, dir, limit);
  };
  return answer(numbers::numbers_bytes_to_xlsx(*b64, converter));
}

}  // namespace orvane::commands
