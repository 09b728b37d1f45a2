#include "commands/cloud_commands.hpp"

#include "cloud/session_secrets.hpp"
#include "commands/args.hpp"

namespace orvane::commands {

Result<Reply> cmd_secret_read(const CommandCall& c, CommandContext&) {
  auto key = arg_text(c, "key");
  if (!key) return fail(key.error());
  auto r = cloud::secret_read(*key);
  if (!r) return fail(r.error());
  return json_reply({{"value", r->value ? json(*r->value) : json(nullptr)}, {"persistent", r->persistent}});
}

Result<Reply> cmd_secret_write(const CommandCall& c, CommandContext&) {
  auto key = arg_text(c, "key");
  if (!key) return fail(key.error());
  auto value = arg_opt_text(c, "value");
  if (!value) return fail(value.error());
  auto persistent = cloud::secret_write(*key, *value);
  if (!persistent) return fail(persistent.error());
  return json_reply({{"persistent", *persistent}});
}

}  // namespace orvane::commands
