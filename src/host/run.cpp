/*
 * Brings the process up in one fixed order: migration, builder, shared state, services and hooks,
 * context, build, event loop. The hooks reach the splash and export objects through the shell's
 * state and do nothing when these are absent. Failures in making the context or building the shell
 * end the process with status 101.
 */
#include "host/run.hpp"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "exports/export_state.hpp"
#include "splash/splash.hpp"

namespace orvane::run {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

// Lives on the stack of make_context_on_thread, which joins the thread before reading the result
// or returning.
struct ContextJob {
  const ContextFactory* make;
  std::optional<Result<AppContext>> result;
};

void* context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  // Linux limits thread names to 15 characters, which this one fills exactly; a longer name would
  // be rejected.
  pthread_setname_np(pthread_self(), "gen-app-context");
  // An exception leaving a thread's start function would terminate the process, so it is turned
  // into an error for the joining thread to report.
  try {
    job->result = (*job->make)();
  } catch (const std::exception& e) {
    job->result = fail(e.what());
  } catch (...) {
    job->result = fail("unknown failure");
  }
  return nullptr;
}

}  // namespace

// _Exit runs no destructors or exit handlers, hence the explicit flush. The length is passed
// because a string_view need not end in a null.
void fatal(std::string_view message) {
  std::fprintf(stderr, "orvane: fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(101);
}

AppContext make_context_on_thread(const ContextFactory& make_context) {
  ContextJob job{&make_context, std::nullopt};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kContextStack) != 0 ||
      pthread_create(&thread, &attr, context_thread, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    std::string why = job.result ? job.result->error() : "no result";
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n", why.c_str());
    std::fflush(stderr);
    std::_Exit(101);
  }
  return std::move(**job.result);
}

void page_load_hook(AppShell& app, std::string_view label, LoadEvent event) {
  if (label != "splash" || event != LoadEvent::finished) return;
  if (auto* s = app.state().try_get<splash::Splash>()) splash::loaded(*s);
}

Status setup_hook(AppShell& app) {
  splash::size_to_screen(app);
  if (auto* s = app.state().try_get<splash::Splash>()) splash::watchdog(*s, app);
  return {};
}

// Both events mean that nobody is left to receive a running export, so it is aborted; other events
// are ignored.
void run_event_hook(AppShell& app, RunEvent event) {
  if (event != RunEvent::exit && event != RunEvent::main_page_left) return;
  if (auto* exports = app.state().try_get<exports::ExportState>()) exports->abort_any();
}

void run(const BuilderFactory& make_builder, const ContextFactory& make_context, const Migration& migrate) {
  // An encoder that dies turns the next frame write into an error, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  migrate();
  std::unique_ptr<ShellBuilder> shell = make_builder();
  // State is registered before build, so the hooks find it from their first call.
  shell->state().manage<exports::ExportState>();
  auto& launch = shell->state().manage<splash::Splash>();
  // Being set is enough here; even an empty value counts.
  launch.page_ready_held = std::getenv(std::string(splash::kHoldReadyVariable).c_str()) != nullptr;
  // Text that is not a number reads as 0 and, like a negative value, keeps the default delay; "30"
  // gives 30 seconds.
  if (const char* s = std::getenv(std::string(splash::kWatchdogVariable).c_str()); s && std::atoi(s) > 0) {
    launch.watchdog_after = std::chrono::seconds(std::atoi(s));
  }

  shell->add_service({.kind = ServiceKind::opener, .link_script = true});
  shell->add_service({.kind = ServiceKind::dialogs});
  shell->add_service({.kind = ServiceKind::process});
  // The updater takes its endpoint and key from the configuration when the app is built.
  shell->add_service({.kind = ServiceKind::updater});
  shell->set_command_handler(commands::dispatch_command);
  shell->set_page_load_hook(page_load_hook);
  shell->set_setup_hook(setup_hook);
  auto context = make_context_on_thread(make_context);
  if (auto built = shell->build(std::move(context)); !built) {
    fatal("error while running the application: " + built.error());
  }
  shell->run(run_event_hook);
}

}  // namespace orvane::run
