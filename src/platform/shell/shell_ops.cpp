/*
 * Answers a small set of application-level requests by looking the request name up in a fixed
 * table of functions that share one signature. Each function forwards to the ShellControl it is
 * given, and a name outside the table comes back as an error.
 */
#include "platform/shell/shell_ops.hpp"

#include <fmt/format.h>

namespace orvane::platform::shell {
namespace {

using commands::json;
using Op = Result<commands::Reply> (*)(ShellControl&, const json&);

Result<commands::Reply> process_exit(ShellControl& shell, const json& args) {
  int code = 0;
  // A missing or non-integer code leaves 0, so {"code": "3"} exits with 0.
  if (auto it = args.find("code"); it != args.end() && it->is_number_integer()) code = it->get<int>();
  shell.exit_app(code);
  __builtin_unreachable();
}

Result<commands::Reply> process_restart(ShellControl& shell, const json&) {
  shell.restart_app();
  __builtin_unreachable();
}

Result<commands::Reply> app_version(ShellControl& shell, const json&) {
  return commands::json_reply(shell.app_version());
}

constexpr std::pair<std::string_view, Op> kOps[] = {
    {"plugin:process|exit", process_exit},
    {"plugin:process|restart", process_restart},
    {"plugin:app|version", app_version},
};

}  // namespace

Result<commands::Reply> run_shell_op(ShellControl& shell, std::string_view name, const json& args) {
  for (auto [op_name, op] : kOps) {
    if (op_name == name) return op(shell, args);
  }
  return fail(fmt::format("{} is not supported on Linux.", name));
}

}  // namespace orvane::platform::shell
