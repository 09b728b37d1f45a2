/*
 * Gives out the logo library's base address and fetches single files with that same base.
 */
#include "commands/logo_commands.hpp"

#include "commands/args.hpp"
#include "logos/library.hpp"

namespace orvane::commands {

Result<Reply> cmd_logo_library_base(const CommandCall&, CommandContext&) {
  return json_reply(json(logos::library_base()));
}

Result<Reply> cmd_logo_library_fetch(const CommandCall& call, CommandContext&) {
  auto url = arg_text(call, "url");
  if (!url) return fail(url.error());
  // The caller supplies only the url; the base comes from the program. The file goes back raw.
  return answer_raw(logos::fetch_library_file(logos::library_base(), *url));
}

}  // namespace orvane::commands
