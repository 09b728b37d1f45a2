/*
 * Ends the launch sequence when the page reports ready, and answers the updater's probes.
 */
#include "commands/shell_commands.hpp"

#include "splash/splash.hpp"
#include "updates/probes.hpp"

namespace orvane::commands {

Result<Reply> cmd_app_ready(const CommandCall& call, CommandContext& ctx) {
  auto* s = ctx.state.try_get<splash::Splash>();
  // While page_ready_held is set, a call without the test header gets a normal null reply but
  // leaves the splash unfinished.
  if (s && s->page_ready_held && !call.headers.contains(std::string(splash::kTestReadyHeader)))
    return json_reply(nullptr);
  splash::Windows* w = ctx.app ? ctx.app->windows() : nullptr;
  if (s && w) {
    splash::finish(*s, *w);
  } else if (s) {
    s->finished = true;  // no windows to hand over (a tool or a test)
  }
  return json_reply(nullptr);
}

// Replies with whatever system_name() gives, or null when it gives nothing.
Result<Reply> cmd_macos_version(const CommandCall&, CommandContext&) {
  auto v = updates::system_name();
  return json_reply(v ? json(*v) : json(nullptr));
}

Result<Reply> cmd_update_installable(const CommandCall&, CommandContext&) {
  return json_reply(updates::update_installable());
}

}  // namespace orvane::commands
