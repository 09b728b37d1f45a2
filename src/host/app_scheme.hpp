// The app:// scheme: serves the embedded web files, with the page's security
// policy, from worker threads, and hands /ipc/ requests to the command channel.
#pragma once
#include <webkit2/webkit2.h>

#include "commands/pool.hpp"
#include "host/command_channel.hpp"
#include "host/shell.hpp"

namespace orvane::host {

class AppScheme {
 public:
  AppScheme(const run::AppContext& context, commands::WorkerPool& pool, CommandChannel& channel)
      : context_(context), pool_(pool), channel_(channel) {}

  // Registers the scheme on `web` and marks it secure and open to CORS.
  void attach(WebKitWebContext* web);

 private:
  static void on_request(WebKitURISchemeRequest* req, gpointer self);
  void handle(WebKitURISchemeRequest* req);

  const run::AppContext& context_;
  commands::WorkerPool& pool_;
  CommandChannel& channel_;
};

}  // namespace orvane::host
