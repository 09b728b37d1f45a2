#include "commands/asset_commands.hpp"

#include "assets/assets.hpp"
#include "commands/args.hpp"

namespace orvane::commands {

Result<Reply> cmd_asset_put(const CommandCall& call, CommandContext&) {
  auto ext = header(call, "ext");
  if (!ext) return fail("asset_put: missing ext header");
  if (!is_raw(call)) return fail("asset_put: expected raw body");
  auto name = assets::put(std::get<Bytes>(call.body), *ext);
  if (!name) return fail(name.error());
  return json_reply(*name);
}

Result<Reply> cmd_asset_read(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  auto bytes = assets::read(*name);
  if (!bytes) return fail(bytes.error());
  return raw_reply(std::move(*bytes));
}

Result<Reply> cmd_asset_path(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  auto path = assets::path_of(*name);
  if (!path) return fail(path.error());
  return json_reply(*path);
}

Result<Reply> cmd_asset_missing(const CommandCall& call, CommandContext&) {
  auto names = arg_text_list(call, "names");
  if (!names) return fail(names.error());
  auto out = assets::missing(*names);
  if (!out) return fail(out.error());
  return json_reply(json(*out));
}

}  // namespace orvane::commands
