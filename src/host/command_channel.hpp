// The command channel: app://…/ipc/<name> requests from the application's
// pages, judged by the permission gate, then routed to the shell's own
// operations or the command catalogue, and answered with a status and body.
#pragma once
#include <webkit2/webkit2.h>

#include <string>

#include "commands/pool.hpp"
#include "host/gtk_windows.hpp"
#include "host/shell_ops.hpp"
#include "host/shell.hpp"

namespace orvane::host {

class CommandChannel {
 public:
  // `handler` is read at each call, so it may be set after the channel is made.
  CommandChannel(const run::AppContext& context, commands::WorkerPool& pool, commands::CommandContext& commands,
                 WindowTable& windows, ShellControl& control, const run::CommandHandler& handler)
      : context_(context), pool_(pool), commands_(commands), windows_(windows), control_(control), handler_(handler) {}

  // Takes one request for the command `name`; answers it exactly once.
  void handle(WebKitURISchemeRequest* req, std::string name);

 private:
  const run::AppContext& context_;
  commands::WorkerPool& pool_;
  commands::CommandContext& commands_;
  WindowTable& windows_;
  ShellControl& control_;
  const run::CommandHandler& handler_;
};

}  // namespace orvane::host
