/*
 * Passes paths, names and contents as received to the files module and turns its results and
 * errors into replies.
 */
#include "commands/file_commands.hpp"

#include "commands/args.hpp"
#include "files/user_files.hpp"

namespace orvane::commands {

// The content leaves as a raw reply, not as base64 text inside JSON, whereas cmd_write_file
// receives its content in the "b64" argument.
Result<Reply> cmd_read_file(const CommandCall& call, CommandContext&) {
  auto path = arg_text(call, "path");
  if (!path) return fail(path.error());
  return answer_raw(files::read_file(*path));
}

Result<Reply> cmd_write_file(const CommandCall& call, CommandContext&) {
  auto a = arg_each(call, {"path", "b64"}, arg_text);
  if (!a) return fail(a.error());
  const auto& [path, b64] = *a;
  return answer(files::write_file(path, b64));
}

Result<Reply> cmd_find_named_files(const CommandCall& call, CommandContext&) {
  auto name = arg_text(call, "name");
  if (!name) return fail(name.error());
  return answer(files::find_named_files(*name));
}

}  // namespace orvane::commands
