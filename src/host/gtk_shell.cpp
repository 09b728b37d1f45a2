/*
 * Runs the application on GTK and WebKitGTK. Hooks and services are registered first, then build
 * opens the display and makes the worker pool, command channel, scheme and web context, and run
 * creates the windows, calls the setup hook and enters the main loop. Calls from the launch
 * threads are queued to the main thread, while the operations behind page commands act on the
 * windows directly. Window events come back here and become page events, hook calls or the end of
 * the process. Every way out goes through exit_process, which runs the exit hook once.
 */
#include "host/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <cstdio>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "config/app_config.hpp"
#include "link_opener_js.hpp"
#include "host/app_scheme.hpp"
#include "host/command_channel.hpp"
#include "host/gtk_dialogs.hpp"
#include "host/gtk_menus.hpp"
#include "host/gtk_windows.hpp"
#include "host/scheme_reply.hpp"
#include "host/shell_ops.hpp"
#include "host/run.hpp"

namespace orvane::host {
namespace {

using commands::json;

constexpr const char* kResized = "window://resized";
constexpr double kMemoryPollSeconds = 300;
constexpr const char* kCloseRequested = "window://close-requested";

// The shell itself: start-up, the launch sequence's window calls, events to
// pages, exit and restart, automation; windows, menus, dialogs, the scheme and
// the command channel live in their own files.
class GtkShell final : public run::ShellBuilder, public run::AppShell, public ShellControl, public WindowEvents {
 public:
  // Must run on the thread that will later run the main loop, because its id decides which calls
  // are made directly and which are queued. The argument pointers are kept, not copied, for use by
  // a restart.
  GtkShell(int argc, char** argv)
      : argv_(argv, argv + argc),
        main_thread_(std::this_thread::get_id()),
        windows_(*this),
        menus_(windows_, [this](const std::string& id) {
          emit("main", "menu://item", json{{"id", id}});
        }) {
    // Taken now: once an update has been swapped in, this path names the new program.
    std::error_code ec;
    // On failure the path stays empty, and a restart then goes straight to /proc/self/exe.
    program_ = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (int i = 1; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--automation") automation_ = true;
    }
  }

  // ShellBuilder
  ManagedState& state() override { return state_; }
  // Services have to be added before build, which reads the list for the updater and the link
  // script.
  void add_service(run::Service service) override { services_.push_back(service); }
  void set_command_handler(run::CommandHandler handler) override { handler_ = handler; }
  void set_page_load_hook(run::PageLoadHook hook) override { page_load_ = hook; }
  void set_setup_hook(run::SetupHook hook) override { setup_ = hook; }

  // The order matters: GTK must be initialised before any of its objects exist, and each later
  // part holds references to earlier ones. The context feeds everything, the pool feeds the
  // commands, both feed the channel, and the channel feeds the scheme that make_web_context
  // attaches.
  Status build(run::AppContext context) override {
    context_ = std::move(context);
    // A stray Wayland display must not switch the backend under tests.
    if (!g_getenv("GDK_BACKEND")) g_setenv("GDK_BACKEND", "x11", FALSE);
    // GTK is given only the program name, so it neither parses nor removes the application's own
    // arguments.
    int argc = 1;
    char* first = argv_.empty() ? nullptr : argv_[0];
    char** argv = &first;
    if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display");
    g_set_prgname("orvane");
    // The pages are dark: native menus, dialogs and title bars follow them.
    if (GtkSettings* settings = gtk_settings_get_default()) {
      g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    pool_ = std::make_unique<commands::WorkerPool>();
    // The context carries a pointer to this object, through which commands reach the ShellControl
    // operations below.
    commands_.emplace(commands::CommandContext{state_, *pool_, this});
    for (const auto& s : services_) {
      if (s.kind == run::ServiceKind::updater) {
        updater_ = std::make_unique<updates::Updater>(updates::compiled_updater(context_->config));
      }
    }
    channel_.emplace(*context_, *pool_, *commands_, windows_, *this, handler_);
    scheme_.emplace(*context_, *pool_, *channel_);
    make_web_context();
    return {};
  }

  // Needs a successful build first. The windows exist before the setup hook runs, so the hook can
  // already work on them, and the ready event follows once setup has succeeded. It does not
  // return: when the main loop ends, the process exits.
  void run(run::RunEventHook hook) override {
    run_event_ = hook;
    for (const auto& w : context_->config.windows) {
      if (auto made = windows_.create(w, web_context_, content_, automation_); !made) {
        run::fatal("Failed to setup app: " + made.error());
      }
    }
    if (setup_) {
      if (auto ok = setup_(*this); !ok) run::fatal("Failed to setup app: " + ok.error());
    }
    if (run_event_) run_event_(*this, run::RunEvent::ready);
    gtk_main();
    exit_process(0, false);
  }

  // Launch-sequence window operations: called from the main thread or from the
  // launch threads; the latter are queued to the main loop in their order.
  bool has_window(std::string_view label) override {
    return ask<bool>([this, l = std::string(label)] { return windows_.live(l) != nullptr; });
  }

  std::optional<splash::Monitor> current_monitor(std::string_view label) override {
    return ask<std::optional<splash::Monitor>>([this, l = std::string(label)]() -> std::optional<splash::Monitor> {
      Window* w = windows_.live(l);
      if (!w) return std::nullopt;
      // A window that has not been shown yet may have no GdkWindow, and the monitor lookup needs
      // one; realizing creates it without showing anything.
      gtk_widget_realize(w->window);
      GdkWindow* gw = gtk_widget_get_window(w->window);
      if (!gw) return std::nullopt;
      return monitor_of(gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw));
    });
  }

  std::optional<splash::Monitor> primary_monitor() override {
    return ask<std::optional<splash::Monitor>>(
        [] { return monitor_of(gdk_display_get_primary_monitor(gdk_display_get_default())); });
  }

  void set_size(std::string_view label, int width, int height) override {
    later([this, l = std::string(label), width, height] {
      if (Window* w = windows_.live(l)) resize(*w, width, height);
    });
  }

  void set_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    later([this, l = std::string(label), x, y] {
      Window* w = windows_.live(l);
      if (!w) return;
      // GTK 3 places windows in logical pixels.
      int scale = gtk_widget_get_scale_factor(w->window);
      if (scale < 1) scale = 1;
      // Clears any placement policy, such as centring, that could override the move.
      gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_NONE);
      gtk_window_move(GTK_WINDOW(w->window), x / scale, y / scale);
    });
  }

  void show(std::string_view label) override {
    later([this, l = std::string(label)] {
      if (Window* w = windows_.live(l)) gtk_widget_show(w->window);
    });
  }

  void focus(std::string_view label) override {
    later([this, l = std::string(label)] {
      if (Window* w = windows_.live(l)) gtk_window_present(GTK_WINDOW(w->window));
    });
  }

  void close(std::string_view label) override {
    later([this, l = std::string(label)] {
      // The close can still be held back by a page that listens for it, as delete_requested
      // decides; destroy does not ask.
      if (Window* w = windows_.live(l)) gtk_window_close(GTK_WINDOW(w->window));
    });
  }

  void eval(std::string_view label, std::string_view script) override {
    // The label and script are copied because the views may point at text that is gone by the time
    // a queued job runs.
    later([this, l = std::string(label), js = std::string(script)] {
      if (Window* w = windows_.live(l)) {
        webkit_web_view_evaluate_javascript(w->view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  }

  void emit(std::string_view window, std::string_view event, const json& payload) override {
    std::string script = "window.__orvaneDispatch&&window.__orvaneDispatch(" + json(event).dump() + "," +
                         payload.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
    on_main([this, label = std::string(window), script = std::move(script)] {
      if (Window* w = windows_.find(label); w && w->view) {
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  }

  // Ends the process the way a quit does: the exit hook first, then the code.
  [[noreturn]] void exit_process(int code, bool restart) {
    // The flag is set before the hook is called, so an exit requested from inside the hook does
    // not run it a second time.
    if (!exiting_) {
      exiting_ = true;
      if (run_event_) run_event_(*this, run::RunEvent::exit);
    }
    if (restart) {
      std::vector<char*> args = argv_;
      // execv needs a null-terminated argument list. It returns only on failure, so each following
      // line is the fallback for the one before, down to an ordinary exit.
      args.push_back(nullptr);
      if (!program_.empty()) ::execv(program_.c_str(), args.data());
      ::execv("/proc/self/exe", args.data());
      std::perror("orvane: restart");
    }
    // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered output is
    // written out here. Anything else that must happen at the end belongs in the exit hook.
    std::fflush(nullptr);
    std::_Exit(code);
  }

  // ShellControl
  [[noreturn]] void exit_app(int code) override { exit_process(code, false); }
  [[noreturn]] void restart_app() override { exit_process(0, true); }
  std::string app_version() const override { return context_->config.version_text; }
  // Null unless an updater service was added before build.
  updates::Updater* updater() override { return updater_.get(); }
  void spawn(std::function<void()> job) override { pool_->spawn(std::move(job)); }

  // Unlike the launch-sequence overload above, this does not queue: it touches GTK at once and
  // reports an unknown label as an error. It and the window operations after it therefore have to
  // be called on the main thread.
  Status set_size(const std::string& label, int width, int height) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    resize(*w, width, height);
    return {};
  }

  Status center(const std::string& label) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    return host::center(*w);
  }

  Status set_fullscreen(const std::string& label, bool on) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(w->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w->window));
    }
    return {};
  }

  Result<bool> is_fullscreen(const std::string& label) override {
    Window* w = windows_.live(label);
    // no_window gives a plain Status, so its error is wrapped again to fit the Result type.
    if (!w) return fail(no_window(label).error());
    return w->fullscreen;
  }

  Status destroy(const std::string& label) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    // The main window is the application: ending it ends the process.
    if (label == "main") exit_process(0, false);
    gtk_widget_destroy(w->window);
    return {};
  }

  Status start_dragging(const std::string& label) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    return host::start_dragging(*w);
  }

  Status toggle_maximize(const std::string& label) override {
    Window* w = windows_.live(label);
    if (!w) return no_window(label);
    host::toggle_maximize(*w);
    return {};
  }

  // Ids come from one counter, starting at 1, and so are unique across events. The table has no
  // lock and is also read by the window events, so it must stay on the main thread.
  std::uint64_t listen(const std::string& event, const std::string& window) override {
    std::uint64_t id = ++next_listener_;
    listeners_[event][id] = window;
    return id;
  }

  // An unknown event or id is ignored, so removing a listener twice does no harm.
  void unlisten(const std::string& event, std::uint64_t id) override {
    if (auto it = listeners_.find(event); it != listeners_.end()) it->second.erase(id);
  }

  void file_dialog(const std::string& window, FileDialog d, commands::Answer answer) override {
    show_file_dialog(parent_of(window), std::move(d), std::move(answer));
  }

  void message_dialog(const std::string& window, MessageDialog d, commands::Answer answer) override {
    show_message_dialog(parent_of(window), std::move(d), std::move(answer));
  }

  Status open_url(const std::string& url) override { return open_link(url); }

  void reveal(const std::vector<std::string>& paths, commands::Answer answer) override {
    reveal_paths(paths, std::move(answer));
  }

  Result<std::uint64_t> menu_new(MenuSpec spec) override { return menus_.add(std::move(spec)); }
  Status menu_set_as_app_menu(std::uint64_t rid) override { return menus_.set_as_app_menu(rid); }
  Status menu_set_text(std::uint64_t rid, const std::string& text) override { return menus_.set_text(rid, text); }
  Status menu_set_enabled(std::uint64_t rid, bool enabled) override { return menus_.set_enabled(rid, enabled); }
  Status menu_popup(std::uint64_t rid, const std::string& window) override { return menus_.popup(rid, window); }

  // WindowEvents
  // A page that listens for the close request decides itself: it commits its
  // edits and then destroys the window.
  bool delete_requested(Window& w) override {
    // With a listener the page is told and true is returned, leaving the window to the page.
    // Without one, closing the main window ends the process here, and for other windows false lets
    // the close go ahead.
    if (has_listener(kCloseRequested, w.label)) {
      emit(w.label, kCloseRequested, nullptr);
      return true;
    }
    if (w.label == "main") exit_process(0, false);
    return false;
  }

  void configured(Window& w, const GdkEventConfigure& event) override {
    if (!has_listener(kResized, w.label)) return;
    int scale = gtk_widget_get_scale_factor(w.window);
    // Configure events also arrive when a window only moves, so the size is compared with the last
    // one stored. The stored size is in logical pixels and the page gets device pixels: 800 by 600
    // at scale 2 is sent as 1600 by 1200.
    if (w.width != event.width || w.height != event.height) {
      w.width = event.width;
      w.height = event.height;
      emit(w.label, kResized, json{{"width", event.width * scale}, {"height", event.height * scale}});
    }
  }

  void load_changed(Window& w, WebKitLoadEvent event) override {
    // A reload or navigation of the main page leaves any render it drove without a driver.
    if (event == WEBKIT_LOAD_STARTED && w.label == "main" && w.page_loaded) main_page_left();
    // Set at the first finished load and not cleared here, which is how the check above tells a
    // later navigation from the initial load.
    if (event == WEBKIT_LOAD_FINISHED) w.page_loaded = true;
    if (!page_load_) return;
    if (event == WEBKIT_LOAD_STARTED) page_load_(*this, w.label, run::LoadEvent::started);
    if (event == WEBKIT_LOAD_FINISHED) page_load_(*this, w.label, run::LoadEvent::finished);
  }

  void view_closed(Window& w) override {
    if (w.label == "main") exit_process(0, false);
  }

  // A dead web process leaves the same situation as navigating away from the main page, so the
  // same event is raised.
  void web_process_terminated(Window& w) override {
    if (w.label == "main") main_page_left();
  }

 private:
  // Null for an unknown window, in which case the dialog stands alone.
  GtkWindow* parent_of(const std::string& label) {
    Window* w = windows_.live(label);
    return w ? GTK_WINDOW(w->window) : nullptr;
  }

  void main_page_left() {
    if (run_event_) run_event_(*this, run::RunEvent::main_page_left);
  }

  bool has_listener(std::string_view event, std::string_view window) const {
    auto it = listeners_.find(std::string(event));
    if (it == listeners_.end()) return false;
    for (const auto& [id, w] : it->second) {
      if (w == window) return true;
    }
    return false;
  }

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Queued to the main loop in call order; run at once on the main thread.
  template <class F>
  void later(F fn) {
    if (on_main_thread()) return fn();
    auto* job = new F(std::move(fn));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<F*>(p))();
          return G_SOURCE_REMOVE;
        },
        job, [](gpointer p) { delete static_cast<F*>(p); });
  }

  template <class T, class F>
  T ask(F fn) {
    if (on_main_thread()) return fn();
    // Shared, so the promise outlives set_value even if the waiting thread wakes and returns
    // before that call has finished.
    auto done = std::make_shared<std::promise<T>>();
    auto answer = done->get_future();
    later([done, fn = std::move(fn)] { done->set_value(fn()); });
    return answer.get();
  }

  // Makes the one web context and content manager that run hands to every configured window. It
  // has to come after the scheme is constructed and before any view exists, so that the first page
  // load already finds the app scheme, the certificate exception and the injected script.
  void make_web_context() {
    std::string data = std::string(g_get_user_data_dir()) + "/Orvane/webview";
    std::string cache = std::string(g_get_user_cache_dir()) + "/Orvane/webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    // The web process weighs its own memory by reading /proc/self/smaps on its
    // main thread, which holds the page for 80-110 ms once a large roll is
    // open: every 30 s by default, a stutter under the user's typing. It is
    // weighed every five minutes instead.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(pressure, kMemoryPollSeconds);
    web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                   "memory-pressure-settings", pressure, nullptr));
    // The web context keeps its own copy of the settings and its own reference to the data
    // manager, so both local ones are released.
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(manager);
    scheme_->attach(web_context_);
    accept_backend_certificate();
    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    content_ = webkit_user_content_manager_new();
    bool link_script = false;
    for (const auto& s : services_) link_script |= s.kind == run::ServiceKind::opener && s.link_script;
    if (link_script) {
      // Runs in the top frame only and before the page's own scripts; the two nulls mean it is not
      // limited to particular addresses.
      WebKitUserScript* script = webkit_user_script_new(generated::link_opener_js, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content_, script);
      webkit_user_script_unref(script);
    }
  }

  // A build against the local backend accepts that backend's own certificate for its host, and only that.
  void accept_backend_certificate() {
    // An empty path means no certificate is configured, and WebKit's normal checks apply
    // unchanged.
    if (*config::kBackendCert == '\0') return;
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(config::kBackendCert, &error);
    if (!cert) {
      // An unreadable file is logged and start-up goes on, without the exception for these hosts.
      g_warning("backend certificate %s: %s", config::kBackendCert, error ? error->message : "unreadable");
      g_clear_error(&error);
      return;
    }
    for (const char* host : {config::kBackendHost, config::kSiteHost}) {
      std::string name(host);
      // WebKit matches on the host name alone, so a port is cut off: "localhost:8443" becomes
      // "localhost".
      if (auto colon = name.rfind(':'); colon != std::string::npos) name.resize(colon);
      webkit_web_context_allow_tls_certificate_for_host(web_context_, cert, name.c_str());
    }
    g_object_unref(cert);
  }

  // Names the application and its version to the automation client, then connects the signal
  // through which the session asks for a view.
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->context_->config.product_name.c_str());
    auto v = shell->context_->config.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), self);
  }

  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // No new view is made: the session drives the main window's existing one, or gets null if
    // there is none.
    Window* w = shell->windows_.find(std::string_view("main"));
    return w ? w->view : nullptr;
  }

  std::vector<char*> argv_;
  std::filesystem::path program_;
  std::unique_ptr<updates::Updater> updater_;
  bool automation_ = false;
  bool exiting_ = false;
  ManagedState state_;
  std::vector<run::Service> services_;
  run::CommandHandler handler_ = nullptr;
  run::PageLoadHook page_load_ = nullptr;
  run::SetupHook setup_ = nullptr;
  run::RunEventHook run_event_ = nullptr;
  std::optional<run::AppContext> context_;
  std::unique_ptr<commands::WorkerPool> pool_;
  std::optional<commands::CommandContext> commands_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::thread::id main_thread_;
  // Only the window's label is stored, so an entry does not depend on that window still existing.
  std::map<std::string, std::map<std::uint64_t, std::string>> listeners_;  // event → id → window
  std::uint64_t next_listener_ = 0;
  WindowTable windows_;
  // Declared after windows_, to which it holds a reference, so that it is constructed later and
  // destroyed earlier.
  MenuTable menus_;
  // The channel refers to the context, pool, commands, windows and handler, and the scheme refers
  // to the channel. Being declared last, they are destroyed first, which matters when the shell is
  // dropped without running, for instance after a failed build.
  std::optional<CommandChannel> channel_;
  std::optional<AppScheme> scheme_;
};

}  // namespace

// Returns only the builder side of the shell; the same object serves as the running application's
// shell and is passed to the hooks in that role.
std::unique_ptr<run::ShellBuilder> make_gtk_shell(int argc, char** argv) {
  return std::make_unique<GtkShell>(argc, argv);
}

}  // namespace orvane::host
