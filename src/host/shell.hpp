// The desktop shell as start-up and the hooks see it. The GTK/WebKit layer
// implements it; tests implement it to watch the start-up order.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "config/app_config.hpp"
#include "base/managed_state.hpp"
#include "config/permissions.hpp"
#include "host/web_files.hpp"
#include "splash/splash.hpp"

namespace orvane::run {

enum class ServiceKind { opener, dialogs, process, updater };

struct Service {
  ServiceKind kind;
  bool link_script = false;  // opener: inject the link-opening page script
};

enum class LoadEvent { started, finished };
// `main_page_left`: the main window's page reloaded, navigated away or lost its
// web process, so nothing drives a render it started any more.
enum class RunEvent { ready, exit_requested, exit, main_page_left, window, other };

// Configuration, permissions and the embedded web files, made once at start-up.
struct AppContext {
  config::AppConfig config;
  const web::EmbeddedWebFiles* web_files = nullptr;
  config::PermissionTable permissions;
};

// What hooks may do with the running application.
class AppShell : public commands::AppHandle, public splash::Windows {
 public:
  virtual ManagedState& state() = 0;
  splash::Windows* windows() override { return this; }
};

using CommandHandler = bool (*)(commands::CommandCall, commands::CommandContext&, commands::Answer);
using PageLoadHook = void (*)(AppShell&, std::string_view label, LoadEvent);
using SetupHook = Status (*)(AppShell&);
using RunEventHook = void (*)(AppShell&, RunEvent);

class ShellBuilder {
 public:
  virtual ~ShellBuilder() = default;
  virtual ManagedState& state() = 0;
  virtual void add_service(Service service) = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_page_load_hook(PageLoadHook hook) = 0;
  virtual void set_setup_hook(SetupHook hook) = 0;
  // Builds the application from the context; an error when the shell refuses.
  virtual Status build(AppContext context) = 0;
  // Runs the event loop until the process ends.
  virtual void run(RunEventHook hook) = 0;
};

}  // namespace orvane::run
