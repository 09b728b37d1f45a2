/*
 * Tests the start sequence and the event hooks of the application shell with fakes in place of the
 * real one. FakeBuilder and FakeApp append lines to a log as they are called, so a test compares
 * text and order instead of windows. run::run is given a builder factory, a context function and a
 * migration step, while the hooks are called directly on a FakeApp that refers to a ManagedState.
 * Fatal paths end the process, so they run as death tests in a child, and what that child logs is
 * not seen by the parent.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include <fmt/format.h>

#include "exports/export_state.hpp"
#include "host/run.hpp"
#include "splash/splash.hpp"

using namespace orvane;
using run::AppContext;
using run::AppShell;
using run::CommandHandler;
using run::LoadEvent;
using run::page_load_hook;
using run::PageLoadHook;
using run::run_event_hook;
using run::RunEvent;
using run::RunEventHook;
using run::Service;
using run::setup_hook;
using run::SetupHook;
using run::ShellBuilder;

namespace {

// Lets fine_context, a plain function that cannot capture, reach a test's log. While it is null,
// fine_context logs nothing.
std::vector<std::string>* g_log = nullptr;

struct FakeApp : AppShell {
  ManagedState& st;
  std::vector<std::string> log;
  explicit FakeApp(ManagedState& s) : st(s) {}
  ManagedState& state() override { return st; }
  void emit(std::string_view, std::string_view, const commands::json&) override {}
  bool has_window(std::string_view label) override { return label == "main" || label == "splash"; }
  std::optional<splash::Monitor> current_monitor(std::string_view) override {
    return splash::Monitor{1920, 1080, 0, 0, 1};
  }
  // There is no primary monitor, so the position in the setup test has to come from
  // current_monitor.
  std::optional<splash::Monitor> primary_monitor() override { return std::nullopt; }
  void set_size(std::string_view l, int w, int h) override { log.push_back(fmt::format("size {} {}x{}", l, w, h)); }
  void set_position(std::string_view l, std::int32_t x, std::int32_t y) override {
    log.push_back(fmt::format("move {} {},{}", l, x, y));
  }
  void show(std::string_view l) override { log.push_back(fmt::format("show {}", l)); }
  void focus(std::string_view l) override { log.push_back(fmt::format("focus {}", l)); }
  void close(std::string_view l) override { log.push_back(fmt::format("close {}", l)); }
  void eval(std::string_view l, std::string_view) override { log.push_back(fmt::format("eval {}", l)); }
};

struct FakeBuilder : ShellBuilder {
  ManagedState st;
  std::vector<std::string>& log;
  Status refuse;
  explicit FakeBuilder(std::vector<std::string>& l, Status r = {}) : log(l), refuse(std::move(r)) {}
  ManagedState& state() override {
    // Tells the registrations apart by what is already held: before ExportState exists the call is
    // logged as export, after it as splash. This works only while the caller asks for the state
    // once per registration, export first.
    log.push_back(st.try_get<exports::ExportState>() ? "register splash" : "register export");
    return st;
  }
  void add_service(Service s) override {
    // Indexed by the numeric value of kind, so the names must follow the enum's order.
    const char* names[] = {"opener", "dialogs", "process", "updater"};
    log.push_back(std::string("service ") + names[static_cast<int>(s.kind)] + (s.link_script ? "+links" : ""));
  }
  void set_command_handler(CommandHandler h) override {
    log.push_back(h == commands::dispatch_command ? "commands" : "commands?");
  }
  void set_page_load_hook(PageLoadHook) override { log.push_back("page-load hook"); }
  void set_setup_hook(SetupHook) override { log.push_back("setup hook"); }
  Status build(AppContext) override {
    log.push_back("build");
    return refuse;
  }
  void run(RunEventHook) override { log.push_back("run"); }
};

// A running session's writer that counts how often it is stopped.
struct RecordingWriter : exports::FrameWriter {
  // Points to a counter in the test, which must outlive the writer: the count is read after the
  // export that owned the writer is gone.
  int* stops;
  explicit RecordingWriter(int* s) : stops(s) {}
  Status write(FrameBytes) override { return {}; }
  Status finish() override { return {}; }
  void abort() override { ++*stops; }
};

Result<AppContext> fine_context() {
  if (g_log) {
    pthread_attr_t attr;
    std::size_t stack = 0;
    // Reads the attributes of the calling thread, so the logged stack size shows what kind of
    // thread builds the context. The attribute object is filled by this call and has to be
    // destroyed after use.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    g_log->push_back("context on thread, stack " + std::to_string(stack));
  }
  auto c = config::app_config();
  if (!c) return fail(c.error());
  return AppContext{*c, nullptr, config::permission_table()};
}

}  // namespace

TEST(Startup, RunsItsStepsInOrder) {
  std::vector<std::string> log;
  g_log = &log;
  auto main_thread = std::this_thread::get_id();
  run::run([&] { return std::make_unique<FakeBuilder>(log); }, fine_context,
           [&] {
             // The migration must run on the caller's thread and, as the first log entry shows,
             // before any state is registered.
             EXPECT_EQ(std::this_thread::get_id(), main_thread);
             log.push_back("migrate");
           });
  // log is a local, so the global must not keep pointing to it once this test ends.
  g_log = nullptr;
  // The context is made on a thread with an 8 MiB stack, 8 * 1024 * 1024 = 8388608 bytes, after
  // the hooks are set and before build.
  std::vector<std::string> expected = {"migrate",
                                       "register export",
                                       "register splash",
                                       "service opener+links",
                                       "service dialogs",
                                       "service process",
                                       "service updater",
                                       "commands",
                                       "page-load hook",
                                       "setup hook",
                                       "context on thread, stack 8388608",
                                       "build",
                                       "run"};
  EXPECT_EQ(log, expected);
}

TEST(StartupDeathTest, FailingContextWritesOneLineAndExits101) {
  std::vector<std::string> log;
  // The anchors in the pattern make this the whole of standard error: one line, with nothing
  // before or after it.
  EXPECT_EXIT(run::run([&] { return std::make_unique<FakeBuilder>(log); },
                       [] { return Result<AppContext>(fail("bad version")); }, [] {}),
              testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: bad version\n$");
}

TEST(StartupDeathTest, RefusedBuildIsFatal) {
  std::vector<std::string> log;
  EXPECT_EXIT(run::run([&] { return std::make_unique<FakeBuilder>(log, fail("no display")); }, fine_context, [] {}),
              testing::ExitedWithCode(101), "running the application: no display");
}

TEST(StartupDeathTest, SecondRegistrationOfATypeIsFatal) {
  ManagedState st;
  st.manage<splash::Splash>();
  EXPECT_EXIT(st.manage<splash::Splash>(), testing::ExitedWithCode(101), "already being managed");
}

TEST(Hooks, PageLoadActsOnlyOnAFinishedSplashLoad) {
  ManagedState st;
  auto& splash = st.manage<splash::Splash>();
  FakeApp app(st);
  page_load_hook(app, "splash", LoadEvent::started);
  page_load_hook(app, "main", LoadEvent::finished);
  // Labels are compared with their case, so this is not the splash window.
  page_load_hook(app, "Splash", LoadEvent::finished);
  EXPECT_FALSE(splash.shown_at);
  page_load_hook(app, "splash", LoadEvent::finished);
  EXPECT_TRUE(splash.shown_at);
}

// Exit, and a main page that reloaded, navigated or lost its web process, stop
// the running export; no other event does.
TEST(Hooks, StoppingEventsAbortTheRunningExportAndNothingElse) {
  for (auto stopping : {RunEvent::exit, RunEvent::main_page_left}) {
    ManagedState st;
    auto& exports = st.manage<exports::ExportState>();
    FakeApp app(st);
    int stops = 0;
    exports.active = std::make_unique<exports::ActiveExport>();
    exports.active->prores.push_back(std::make_unique<RecordingWriter>(&stops));
    // These come first, while the export is running, so a wrong abort would show as a count above
    // 0.
    for (auto e : {RunEvent::ready, RunEvent::exit_requested, RunEvent::window, RunEvent::other})
      run_event_hook(app, e);
    EXPECT_EQ(stops, 0);
    run_event_hook(app, stopping);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(exports.active);
    run_event_hook(app, stopping);  // nothing running: nothing happens
    EXPECT_EQ(stops, 1);
    ManagedState empty;
    FakeApp bare(empty);
    run_event_hook(bare, stopping);  // no registry: nothing to do
  }
}

TEST(Hooks, SetupPlacesAndShowsTheLaunchWindowNotTheMainOne) {
  ManagedState st;
  auto& splash = st.manage<splash::Splash>();
  FakeApp app(st);
  EXPECT_TRUE(setup_hook(app));
  // The width is centred, (1920 - 600) / 2 = 660; the top edge at 294 lies above the centred 337.
  EXPECT_EQ(app.log, (std::vector<std::string>{"size splash 600x405", "move splash 660,294", "show splash"}));
  EXPECT_FALSE(splash.finished);  // the watchdog waits its ten seconds
}
