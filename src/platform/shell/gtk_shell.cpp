#include "platform/shell/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link_opener_js.hpp"
#include "platform/shell/shell_ops.hpp"
#include "run/run.hpp"

namespace orvane::platform::shell {
namespace {

using commands::Bytes;
using commands::json;

constexpr std::string_view kIpcPrefix = "/ipc/";

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hands a finished response to WebKit; must run on the main thread.
void finish(WebKitURISchemeRequest* req, int status, const char* reason, const std::string& type,
            std::vector<std::uint8_t> body, const std::optional<std::string>& csp = std::nullopt) {
  auto* heap = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(req, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::vector<std::uint8_t> text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Runs `fn` on the main loop (at once when already there).
template <class F>
void on_main(F fn) {
  auto* job = new F(std::move(fn));
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT,
                             [](gpointer p) -> gboolean {
                               (*static_cast<F*>(p))();
                               return G_SOURCE_REMOVE;
                             },
                             job, [](gpointer p) { delete static_cast<F*>(p); });
}

Bytes read_stream(GInputStream* stream, std::size_t expected) {
  Bytes out;
  if (!stream) return out;
  out.reserve(expected);
  std::size_t chunk = 1 << 20;
  for (;;) {
    std::size_t have = out.size();
    out.resize(have + chunk);
    gssize n = g_input_stream_read(stream, out.data() + have, chunk, nullptr, nullptr);
    if (n <= 0) {
      out.resize(have);
      break;
    }
    out.resize(have + static_cast<std::size_t>(n));
  }
  return out;
}

class GtkShell final : public run::ShellBuilder, public run::AppShell, public ShellControl {
 public:
  GtkShell(int argc, char** argv) : argv_(argv, argv + argc) {
    for (int i = 1; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--automation") automation_ = true;
    }
  }

  // ShellBuilder
  ManagedState& state() override { return state_; }
  void add_service(run::Service service) override { services_.push_back(service); }
  void set_command_handler(run::CommandHandler handler) override { handler_ = handler; }
  void set_page_load_hook(run::PageLoadHook hook) override { page_load_ = hook; }
  void set_setup_hook(run::SetupHook hook) override { setup_ = hook; }

  Status build(run::AppContext context) override {
    context_ = std::move(context);
    // A stray Wayland display must not switch the backend under tests.
    if (!g_getenv("GDK_BACKEND")) g_setenv("GDK_BACKEND", "x11", FALSE);
    int argc = 1;
    char* first = argv_.empty() ? nullptr : argv_[0];
    char** argv = &first;
    if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display");
    g_set_prgname("orvane");
    pool_ = std::make_unique<commands::WorkerPool>();
    commands_.emplace(commands::CommandContext{state_, *pool_, this});
    make_web_context();
    return {};
  }

  void run(run::RunEventHook hook) override {
    run_event_ = hook;
    for (const auto& w : context_->config.windows) {
      if (auto made = create_window(w); !made) run::fatal("Failed to setup app: " + made.error());
    }
    if (setup_) {
      if (auto ok = setup_(*this); !ok) run::fatal("Failed to setup app: " + ok.error());
    }
    if (run_event_) run_event_(*this, run::RunEvent::ready);
    gtk_main();
    exit_process(0, false);
  }

  // AppShell
  void show_window(std::string_view label, bool focus) override {
    if (Window* w = find(label)) {
      gtk_widget_show(w->window);
      if (focus) gtk_window_present(GTK_WINDOW(w->window));
    }
  }

  void close_window(std::string_view label) override {
    if (Window* w = find(label); w && w->window) gtk_widget_destroy(w->window);
  }

  void emit(std::string_view window, std::string_view event, const json& payload) override {
    std::string script = "window.__orvaneDispatch&&window.__orvaneDispatch(" + json(event).dump() + "," +
                         payload.dump(-1, ' ', false, json::error_handler_t::replace) + ")";
    on_main([this, label = std::string(window), script = std::move(script)] {
      if (Window* w = find(label); w && w->view) {
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
  }

  // Ends the process the way a quit does: the exit hook first, then the code.
  [[noreturn]] void exit_process(int code, bool restart) {
    if (!exiting_) {
      exiting_ = true;
      if (run_event_) run_event_(*this, run::RunEvent::exit);
    }
    if (restart) {
      std::vector<char*> args = argv_;
      args.push_back(nullptr);
      ::execv("/proc/self/exe", args.data());
      std::perror("orvane: restart");
    }
    std::fflush(nullptr);
    std::_Exit(code);
  }

  // ShellControl
  [[noreturn]] void exit_app(int code) override { exit_process(code, false); }
  [[noreturn]] void restart_app() override { exit_process(0, true); }
  std::string app_version() const override { return context_->config.version_text; }

 private:
  Window* find(std::string_view label) {
    for (auto& w : windows_) {
      if (w.label == label) return &w;
    }
    return nullptr;
  }

  Window* find(WebKitWebView* view) {
    for (auto& w : windows_) {
      if (w.view == view) return &w;
    }
    return nullptr;
  }

  void make_web_context() {
    std::string data = std::string(g_get_user_data_dir()) + "/Orvane/webview";
    std::string cache = std::string(g_get_user_cache_dir()) + "/Orvane/webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(web_context_, "app", on_scheme, this, nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(sm, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, "app");
    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    content_ = webkit_user_content_manager_new();
    bool link_script = false;
    for (const auto& s : services_) link_script |= s.kind == run::ServiceKind::opener && s.link_script;
    if (link_script) {
      WebKitUserScript* script = webkit_user_script_new(generated::link_opener_js, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content_, script);
      webkit_user_script_unref(script);
    }
  }

  Status create_window(const config::WindowConfig& cfg) {
    Window w;
    w.label = cfg.label;
    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!w.window) return fail("could not create the window " + cfg.label);
    GtkWindow* win = GTK_WINDOW(w.window);
    gtk_window_set_title(win, cfg.title.c_str());
    gtk_window_set_default_size(win, cfg.width, cfg.height);
    gtk_window_set_resizable(win, cfg.resizable);
    gtk_window_set_decorated(win, cfg.decorations);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(win, cfg.always_on_top);
    gtk_window_set_skip_taskbar_hint(win, cfg.skip_taskbar);
    gtk_window_set_skip_pager_hint(win, cfg.skip_taskbar);
    gtk_window_set_focus_on_map(win, cfg.focus_on_show);
    if (cfg.min_size) {
      GdkGeometry hints{};
      hints.min_width = cfg.min_size->first;
      hints.min_height = cfg.min_size->second;
      gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (cfg.transparent) {
      GdkScreen* screen = gtk_widget_get_screen(w.window);
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(w.window, rgba);
      gtk_widget_set_app_paintable(w.window, TRUE);
    }
    w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                          content_, "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    if (cfg.transparent) {
      GdkRGBA clear{0, 0, 0, 0};
      webkit_web_view_set_background_color(w.view, &clear);
    }
    WebKitSettings* settings = webkit_web_view_get_settings(w.view);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(w.view, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(on_delete), this);
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
    gtk_widget_show(GTK_WIDGET(w.view));
    windows_.push_back(w);
    std::string uri = std::string(config::kAppOrigin) + "/" + cfg.page;
    webkit_web_view_load_uri(w.view, uri.c_str());
    return {};
  }

  // --- app scheme ---------------------------------------------------------

  static void on_scheme(WebKitURISchemeRequest* req, gpointer self) {
    static_cast<GtkShell*>(self)->handle(req);
  }

  void handle(WebKitURISchemeRequest* req) {
    std::string_view path = webkit_uri_scheme_request_get_path(req) ? webkit_uri_scheme_request_get_path(req) : "";
    if (path.starts_with(kIpcPrefix)) {
      handle_ipc(req, web::percent_decode(path.substr(kIpcPrefix.size())));
      return;
    }
    std::string uri = webkit_uri_scheme_request_get_uri(req);
    g_object_ref(req);
    pool_->spawn([this, req, uri] {
      auto r = web::serve(uri, *context_->web_files, context_->config.csp);
      on_main([req, r = std::move(r)]() mutable {
        finish(req, r.status, r.status == 200 ? "OK" : "Internal Error", r.content_type, std::move(r.body), r.csp);
        g_object_unref(req);
      });
    });
  }

  void handle_ipc(WebKitURISchemeRequest* req, std::string name) {
    auto refuse = [&](int status, const char* reason, const std::string& text) {
      finish(req, status, reason, "text/plain; charset=utf-8", text_bytes(text));
    };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(req);
    Window* from = find(view);
    commands::Headers headers;
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req)) {
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, h);
      const char *key, *value;
      while (soup_message_headers_iter_next(&it, &key, &value)) headers[lower(key)] = value;
    }
    // CORS does not stop the handler from running, so other origins are refused here.
    if (auto o = headers.find("origin"); !from || (o != headers.end() && o->second != config::kAppOrigin)) {
      refuse(403, "Forbidden", "Orvane answers commands only from its own pages.");
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(req);
    if (!method || std::strcmp(method, "POST") != 0) {
      refuse(405, "Method Not Allowed", "commands are sent with POST");
      return;
    }
    bool raw = !headers.contains("content-type") || !headers["content-type"].starts_with("application/json");
    std::size_t expected = 0;
    if (auto cl = headers.find("content-length"); cl != headers.end()) expected = std::strtoull(cl->second.c_str(), nullptr, 10);
    GInputStream* body = webkit_uri_scheme_request_get_http_body(req);

    commands::CommandCall call;
    call.name = name;
    call.headers = std::move(headers);
    call.window = from->label;

    g_object_ref(req);
    commands::Answer answer = [req](Result<commands::Reply> r) {
      on_main([req, r = std::move(r)]() mutable {
        answer_request(req, std::move(r));
        g_object_unref(req);
      });
    };

    if (name.starts_with("plugin:")) {
      Bytes bytes = read_stream(body, expected);
      if (body) g_object_unref(body);
      answer(run_shell_op(*this, name, parse_args(bytes)));
      return;
    }
    const commands::CommandSpec* spec = commands::find_command(name);
    if (!spec || !handler_) {
      if (body) g_object_unref(body);
      answer(fail(commands::not_found(name)));
      return;
    }
    auto dispatch = [this, raw, expected, body, call = std::move(call), answer = std::move(answer)]() mutable {
      Bytes bytes = read_stream(body, expected);
      if (body) g_object_unref(body);
      if (raw) {
        call.body = std::move(bytes);
      } else {
        call.body = parse_args(bytes);
      }
      std::string called = call.name;
      if (!handler_(std::move(call), *commands_, answer)) answer(fail(commands::not_found(called)));
    };
    // Bodies of task commands (frames, pictures) are read off the main thread.
    if (spec->runs == commands::Runs::task) {
      pool_->spawn(std::move(dispatch));
    } else {
      dispatch();
    }
  }

  static json parse_args(const Bytes& bytes) {
    if (bytes.empty()) return json::object();
    json v = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return v.is_discarded() ? json::object() : v;
  }

  static void answer_request(WebKitURISchemeRequest* req, Result<commands::Reply> r) {
    if (!r) {
      bool missing = r.error().starts_with("Command ") && r.error().ends_with(" not found");
      finish(req, missing ? 404 : 400, missing ? "Not Found" : "Command Failed", "text/plain; charset=utf-8",
             text_bytes(r.error()));
      return;
    }
    if (auto* raw = std::get_if<commands::RawReply>(&*r)) {
      finish(req, 200, "OK", "application/octet-stream", std::move(raw->bytes));
      return;
    }
    finish(req, 200, "OK", "application/json",
           text_bytes(std::get<json>(*r).dump(-1, ' ', false, json::error_handler_t::replace)));
  }

  // --- web view signals ---------------------------------------------------

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // Windows never leave the app's own pages; outside links go through the opener.
      if (!uri || !g_str_has_prefix(uri, "app://localhost/")) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find(view);
    if (!w || !shell->page_load_) return;
    if (event == WEBKIT_LOAD_STARTED) shell->page_load_(*shell, w->label, run::LoadEvent::started);
    if (event == WEBKIT_LOAD_FINISHED) shell->page_load_(*shell, w->label, run::LoadEvent::finished);
  }

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    webkit_web_view_reload(view);
  }

  static void on_view_close(WebKitWebView* view, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find(view);
    if (w && w->label == "main") shell->exit_process(0, false);
    if (w) shell->close_window(w->label);
  }

  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    for (auto& w : shell->windows_) {
      if (w.window == widget && w.label == "main") shell->exit_process(0, false);
    }
    return FALSE;
  }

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
    Window* w = shell->find(std::string_view("main"));
    return w ? w->view : nullptr;
  }

  std::vector<char*> argv_;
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
  std::vector<Window> windows_;
};

}  // namespace

std::unique_ptr<run::ShellBuilder> make_gtk_shell(int argc, char** argv) {
  return std::make_unique<GtkShell>(argc, argv);
}

}  // namespace orvane::platform::shell
