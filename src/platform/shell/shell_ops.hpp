// The shell's own operations, reached by names beginning "plugin:"; they never
// reach the command catalogue.
#pragma once
#include <string>
#include <string_view>

#include "commands/call.hpp"

namespace orvane::platform::shell {

class ShellControl {
 public:
  virtual ~ShellControl() = default;
  [[noreturn]] virtual void exit_app(int code) = 0;
  [[noreturn]] virtual void restart_app() = 0;
  virtual std::string app_version() const = 0;
};

Result<commands::Reply> run_shell_op(ShellControl& shell, std::string_view name, const commands::json& args);

}  // namespace orvane::platform::shell
