/*
 * Connects the picture store to the command dispatcher: each wrapper decodes its arguments,
 * returns a decoding refusal unchanged, and passes the store's result through answer or
 * answer_raw.
 */
#include "commands/asset_commands.hpp"

#include "assets/assets.hpp"
#include "commands/args.hpp"

namespace orvane::commands {

Result<Reply> cmd_asset_put(const CommandCall& call, CommandContext&) {
  auto ext = header(call, "ext");
  // A header value with characters outside visible ASCII is reported as missing too.
  if (!ext) return fail("asset_put: missing ext header");
  if (!is_raw(call)) return fail("asset_put: expected raw body");
  return answer(assets::put(std::get<Bytes>(call.body), *ext));
}

Result<Reply> cmd_asset_read(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  // Success carries the picture's bytes themselves, not JSON; a failure is still an error text.
  return answer_raw(assets::read(*name));
}

Result<Reply> cmd_asset_path(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  return answer(assets::path_of(*name));
}

Result<Reply> cmd_asset_missing(const CommandCall& call, CommandContext&) {
  auto names = arg_text_list(call, "names");
  if (!names) return fail(names.error());
  return answer(assets::missing(*names));
}

}  // namespace orvane::commands
