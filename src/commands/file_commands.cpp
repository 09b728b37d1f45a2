#include "commands/file_commands.hpp"

#include "commands/args.hpp"
#include "files/user_files.hpp"

namespace orvane::commands {

Result<Reply> cmd_read_file(const CommandCall& call, CommandContext&) {
  auto path = arg_text(call, "path");
  if (!path) return fail(path.error());
  auto bytes = files::read_file(*path);
  if (!bytes) return fail(bytes.error());
  return raw_reply(std::move(*bytes));
}

Result<Reply> cmd_write_file(const CommandCall& call, CommandContext&) {
  auto path = arg_text(call, "path");
  if (!path) return fail(path.error());
  auto b64 = arg_text(call, "b64");
  if (!b64) return fail(b64.error());
  if (auto ok = files::write_file(*path, *b64); !ok) return fail(ok.error());
  return json_reply(nullptr);
}

Result<Reply> cmd_find_named_files(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  auto found = files::find_named_files(*name);
  if (!found) return fail(found.error());
  return json_reply(*found);
}

}  // namespace orvane::commands
