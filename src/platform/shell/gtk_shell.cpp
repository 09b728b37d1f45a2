/*
 * Hosts the application in GTK 3 windows that each hold a WebKit view, and serves pages and their
 * commands over the app scheme. build() prepares GTK, the worker pool and the web context; run()
 * then makes the configured windows, calls the setup and ready hooks and enters the main loop. A
 * request under /ipc/ passes the permission check and goes to a shell operation or the command
 * handler, while other requests are answered from the web files on a worker. Windows, listeners
 * and menus are main-thread state without locks, so other threads go through later(), ask() or
 * on_main().
 */
#include "platform/shell/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "link_opener_js.hpp"
#include "platform/shell/permission_gate.hpp"
#include "platform/shell/shell_ops.hpp"
#include "run/run.hpp"

namespace orvane::platform::shell {
namespace {

using commands::Bytes;
using commands::json;

constexpr std::string_view kIpcPrefix = "/ipc/";

// One configured window. The widgets belong to GTK and are held as plain pointers; the entry
// outlives its window, with `window` null as the mark that live() tests.
struct Window {
  std::string label;
  GtkWidget* window = nullptr;  // null once destroyed
  GtkWidget* box = nullptr;
  WebKitWebView* view = nullptr;
  bool fullscreen = false;
  int width = 0, height = 0;  // last size told to the page
  bool page_loaded = false;   // its first page has finished loading
};

constexpr const char* kResized = "window://resized";
constexpr const char* kCloseRequested = "window://close-requested";

// A menu as the page described it; GTK widgets are made from it when it is
// shown, and every widget made from a node follows its later changes.
struct MenuNode {
  // Kept up to date by menu_set_text and menu_set_enabled, so widgets made later start from the
  // current text and state.
  MenuSpec spec;
  // More than one when the item is shown twice, as in the menu bar and in a popup;
  // on_menu_item_gone takes out a widget when it is destroyed.
  std::vector<GtkWidget*> widgets;
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 0x7f become where char is signed.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Hands a finished response to WebKit; must run on the main thread.
void finish(WebKitURISchemeRequest* req, int status, const char* reason, const std::string& type,
            std::vector<std::uint8_t> body, const std::optional<std::string>& csp = std::nullopt) {
  // The body moves to the heap and GBytes takes it over: its free function deletes the vector when
  // the last reference goes, so WebKit can stream it after this function has returned.
  auto* heap = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  // The page reads raw answers by this header; set with the others so it is not sniffed.
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The response takes ownership of the headers, which is why they alone are not released below.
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

// Blocks until the stream ends or fails, keeping what was read. `expected` only reserves memory;
// the length of the result is what actually arrived. A null stream gives an empty result.
Bytes read_stream(GInputStream* stream, std::size_t expected) {
  Bytes out;
  if (!stream) return out;
  out.reserve(expected);
  // Each turn grows the buffer by 1 MiB and cuts it back to what arrived: with 300 bytes held and
  // 200 read, it goes to 1048876 and then to 500.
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

// One object behind three interfaces. The AppShell window calls may come from other threads and
// queue themselves; the ShellControl window calls touch GTK directly and need the main thread.
class GtkShell final : public run::ShellBuilder, public run::AppShell, public ShellControl {
 public:
  GtkShell(int argc, char** argv) : argv_(argv, argv + argc), main_thread_(std::this_thread::get_id()) {
    // Taken now: once an update has been swapped in, this path names the new program.
    std::error_code ec;
    program_ = std::filesystem::read_symlink("/proc/self/exe", ec);
    for (int i = 1; i < argc; ++i) {
      if (std::string_view(argv[i]) == "--automation") automation_ = true;
    }
  }

  // ShellBuilder
  ManagedState& state() override { return state_; }
  // Services have to be added before build(), which searches the list for the updater and for the
  // opener's link script.
  void add_service(run::Service service) override { services_.push_back(service); }
  void set_command_handler(run::CommandHandler handler) override { handler_ = handler; }
  void set_page_load_hook(run::PageLoadHook hook) override { page_load_ = hook; }
  void set_setup_hook(run::SetupHook hook) override { setup_ = hook; }

  // Order matters here: the stored context supplies the updater's configuration, the backend
  // variable has to be set before gtk_init_check opens the display, and the pool has to exist
  // before the command context that is built from it.
  Status build(run::AppContext context) override {
    context_ = std::move(context);
    // A stray Wayland display must not switch the backend under tests.
    if (!g_getenv("GDK_BACKEND")) g_setenv("GDK_BACKEND", "x11", FALSE);
    // GTK is given only the program name, so it does not interpret the application's own
    // arguments.
    int argc = 1;
    char* first = argv_.empty() ? nullptr : argv_[0];
    char** argv = &first;
    if (!gtk_init_check(&argc, &argv)) return fail("cannot open the display");
    g_set_prgname("orvane");
    pool_ = std::make_unique<commands::WorkerPool>();
    commands_.emplace(commands::CommandContext{state_, *pool_, this});
    for (const auto& s : services_) {
      if (s.kind == run::ServiceKind::updater) {
        updater_ = std::make_unique<updater::Updater>(updater::compiled_updater(context_->config));
      }
    }
    make_web_context();
    return {};
  }

  // Windows are made before the setup hook so that it can find them by label, and ready is
  // reported after setup. The call does not return: when the main loop ends, exit_process ends the
  // process.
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

  // Launch-sequence window operations: called from the main thread or from the
  // launch threads; the latter are queued to the main loop in their order.
  bool has_window(std::string_view label) override {
    return ask<bool>([this, l = std::string(label)] { return live(l) != nullptr; });
  }

  std::optional<splash::Monitor> current_monitor(std::string_view label) override {
    return ask<std::optional<splash::Monitor>>([this, l = std::string(label)]() -> std::optional<splash::Monitor> {
      Window* w = live(l);
      if (!w) return std::nullopt;
      // A GdkWindow exists only once the widget is realized; doing it here lets the monitor be
      // found while the window is still hidden.
      gtk_widget_realize(w->window);
      GdkWindow* gw = gtk_widget_get_window(w->window);
      if (!gw) return std::nullopt;
      return monitor_of(gdk_display_get_monitor_at_window(gdk_window_get_display(gw), gw));
    });
  }

  std::optional<splash::Monitor> primary_monitor() override {
    return ask<std::optional<splash::Monitor>>([] { return monitor_of(gdk_display_get_primary_monitor(gdk_display_get_default())); });
  }

  void set_size(std::string_view label, int width, int height) override {
    // The label is copied into the closure because the job may run after the caller's string has
    // gone; the other queued calls do the same for the text they are given.
    later([this, l = std::string(label), width, height] {
      if (Window* w = live(l)) resize(*w, width, height);
    });
  }

  void set_position(std::string_view label, std::int32_t x, std::int32_t y) override {
    later([this, l = std::string(label), x, y] {
      Window* w = live(l);
      if (!w) return;
      // GTK 3 places windows in logical pixels.
      int scale = gtk_widget_get_scale_factor(w->window);
      // Physical pixels are divided by the scale: at scale 2, x = 301 becomes 150, the remainder
      // being dropped. The floor of 1 rules out a division by zero.
      if (scale < 1) scale = 1;
      // Drops the centred placement chosen in create_window, which could otherwise decide the
      // position at the first show.
      gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_NONE);
      gtk_window_move(GTK_WINDOW(w->window), x / scale, y / scale);
    });
  }

  void show(std::string_view label) override {
    later([this, l = std::string(label)] {
      if (Window* w = live(l)) gtk_widget_show(w->window);
    });
  }

  void focus(std::string_view label) override {
    later([this, l = std::string(label)] {
      if (Window* w = live(l)) gtk_window_present(GTK_WINDOW(w->window));
    });
  }

  void close(std::string_view label) override {
    later([this, l = std::string(label)] {
      // Acts like the close button: it raises delete-event, so on_delete decides whether the
      // window goes. destroy() does not pass through that step.
      if (Window* w = live(l)) gtk_window_close(GTK_WINDOW(w->window));
    });
  }

  void eval(std::string_view label, std::string_view script) override {
    later([this, l = std::string(label), js = std::string(script)] {
      if (Window* w = live(l)) {
        webkit_web_view_evaluate_javascript(w->view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    });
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
    // Set before the hook is called, so that a hook which itself asks to exit is not run a second
    // time.
    if (!exiting_) {
      exiting_ = true;
      if (run_event_) run_event_(*this, run::RunEvent::exit);
    }
    if (restart) {
      // execv needs a null-terminated list. It replaces the process in place and returns only on
      // failure, so the second path is tried if the first fails, and the process ends with the
      // given code if both do.
      std::vector<char*> args = argv_;
      args.push_back(nullptr);
      if (!program_.empty()) ::execv(program_.c_str(), args.data());
      ::execv("/proc/self/exe", args.data());
      std::perror("orvane: restart");
    }
    // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written here first. Jobs still running in the pool are cut off.
    std::fflush(nullptr);
    std::_Exit(code);
  }

  // ShellControl
  [[noreturn]] void exit_app(int code) override { exit_process(code, false); }
  [[noreturn]] void restart_app() override { exit_process(0, true); }
  std::string app_version() const override { return context_->config.version_text; }
  // Null unless build() found an updater service.
  updater::Updater* updater() override { return updater_.get(); }
  void spawn(std::function<void()> job) override { pool_->spawn(std::move(job)); }

  // Unlike the launch-sequence call of the same name, this one runs at once and reports a missing
  // window as an error.
  Status set_size(const std::string& label, int width, int height) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    resize(*w, width, height);
    return {};
  }

  Status center(const std::string& label) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    GtkWindow* win = GTK_WINDOW(w->window);
    GdkMonitor* m = monitor_for(*w);
    if (!m) return fail("center: no monitor");
    GdkRectangle area;
    // The work area leaves out panels and docks. With x = 0, width 1920 and a window 1200 wide,
    // the window moves to (1920 - 1200) / 2 = 360.
    gdk_monitor_get_workarea(m, &area);
    int width = 0, height = 0;
    gtk_window_get_size(win, &width, &height);
    gtk_window_move(win, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
    return {};
  }

  Status set_fullscreen(const std::string& label, bool on) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    // Both calls only ask the window manager; `fullscreen` changes when on_window_state hears that
    // the state did, so is_fullscreen may lag behind.
    if (on) {
      gtk_window_fullscreen(GTK_WINDOW(w->window));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(w->window));
    }
    return {};
  }

  Result<bool> is_fullscreen(const std::string& label) override {
    Window* w = live(label);
    if (!w) return fail(no_window(label).error());
    return w->fullscreen;
  }

  Status destroy(const std::string& label) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    // The main window is the application: ending it ends the process.
    if (label == "main") exit_process(0, false);
    gtk_widget_destroy(w->window);
    return {};
  }

  Status start_dragging(const std::string& label) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    GdkWindow* gw = gtk_widget_get_window(w->window);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w->window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!gw || !pointer) return fail("start_dragging: no pointer");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The page's call carries no button event, so the drag is started from the pointer's present
    // position with button 1, the primary one.
    gdk_window_begin_move_drag_for_device(gw, pointer, 1, x, y, GDK_CURRENT_TIME);
    return {};
  }

  Status toggle_maximize(const std::string& label) override {
    Window* w = live(label);
    if (!w) return no_window(label);
    GtkWindow* win = GTK_WINDOW(w->window);
    if (gtk_window_is_maximized(win)) {
      gtk_window_unmaximize(win);
    } else {
      gtk_window_maximize(win);
    }
    return {};
  }

  // Only records that a window listens: emit() does not look at this table, but has_listener does,
  // to decide who handles a close and whether size changes are sent. Ids start at 1 and are shared
  // by all events, and unlisten needs the event name as well as the id.
  std::uint64_t listen(const std::string& event, const std::string& window) override {
    std::uint64_t id = ++next_listener_;
    listeners_[event][id] = window;
    return id;
  }

  void unlisten(const std::string& event, std::uint64_t id) override {
    if (auto it = listeners_.find(event); it != listeners_.end()) it->second.erase(id);
  }

  // Shows the chooser and returns; on_file_response delivers the answer later. `save` takes
  // precedence over `directory`, and without a live parent the dialog stands alone.
  void file_dialog(const std::string& window, FileDialog d, commands::Answer answer) override {
    GtkFileChooserAction action = d.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                : GTK_FILE_CHOOSER_ACTION_OPEN;
    Window* parent = live(window);
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        d.title.empty() ? nullptr : d.title.c_str(), parent ? GTK_WINDOW(parent->window) : nullptr, action,
        d.save ? "_Save" : "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, d.multiple);
    if (d.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // A relative name in a save dialog is only the suggested file name. Otherwise a file path such
    // as /tmp/a.png sets the folder /tmp, plus the name a.png when saving, and an existing
    // directory given to an open dialog becomes the folder itself.
    if (d.default_path && !d.default_path->empty()) {
      std::filesystem::path p(*d.default_path);
      if (d.save && !p.is_absolute()) {
        gtk_file_chooser_set_current_name(chooser, d.default_path->c_str());
      } else if (d.save || !std::filesystem::is_directory(p)) {
        if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        if (d.save) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      } else {
        gtk_file_chooser_set_current_folder(chooser, p.c_str());
      }
    }
    for (const auto& f : d.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);
    }
    auto* job = new DialogJob{std::move(answer), d.multiple};
    g_signal_connect(native, "response", G_CALLBACK(on_file_response), job);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }

  void message_dialog(const std::string& window, MessageDialog d, commands::Answer answer) override {
    Window* parent = live(window);
    GtkMessageType type = d.kind == "error" ? GTK_MESSAGE_ERROR : d.kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
    // GTK takes a printf format here, so the text goes through "%s" to keep its percent signs.
    // With a title, the title is the heading and the message the secondary text.
    GtkWidget* dialog = gtk_message_dialog_new(parent ? GTK_WINDOW(parent->window) : nullptr, GTK_DIALOG_MODAL, type,
                                               GTK_BUTTONS_OK, "%s", d.title.empty() ? d.message.c_str() : d.title.c_str());
    if (!d.title.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", d.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());
    auto* job = new DialogJob{std::move(answer), false};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), job);
    gtk_widget_show(dialog);
  }

  Status open_url(const std::string& url) override {
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
      std::string why = err ? err->message : "no application";
      if (err) g_error_free(err);
      return fail(fmt::format("open {}: {}", url, why));
    }
    return {};
  }

  // Asks the file manager over D-Bus to show the files, or else opens the first path's folder.
  // Paths are converted before anything is opened, so one bad path fails the whole call.
  void reveal(const std::vector<std::string>& paths, commands::Answer answer) override {
    std::vector<std::string> uris;
    for (const auto& p : paths) {
      // g_filename_to_uri accepts absolute paths only.
      gchar* uri = g_filename_to_uri(std::filesystem::absolute(p).c_str(), nullptr, nullptr);
      if (!uri) return answer(fail(fmt::format("reveal {}: not a path", p)));
      uris.emplace_back(uri);
      g_free(uri);
    }
    // Without a session bus the call cannot be made; opening the folder serves.
    GDBusConnection* bus = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    if (!bus) {
      Status s = open_folder_of(paths.front());
      return answer(s ? commands::json_reply(nullptr) : Result<commands::Reply>(fail(s.error())));
    }
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
    auto* job = new RevealJob{std::move(answer), paths.front()};
    // A file manager that does not answer within 5000 ms counts as an error, and on_reveal_done
    // then opens the folder.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_reveal_done, job);
    g_object_unref(bus);
  }

  // Children must already exist, so menus are built from the leaves up. As items are not changed
  // afterwards, a menu cannot contain itself, and make_item's recursion ends and finds each id.
  Result<std::uint64_t> menu_new(MenuSpec spec) override {
    for (auto rid : spec.items) {
      if (!menus_.contains(rid)) return fail(fmt::format("menu: no menu item {}", rid));
    }
    std::uint64_t rid = ++next_menu_;
    menus_[rid] = MenuNode{std::move(spec), {}};
    return rid;
  }

  Status menu_set_as_app_menu(std::uint64_t rid) override {
    auto it = menus_.find(rid);
    if (it == menus_.end()) return fail(fmt::format("menu: no menu {}", rid));
    Window* w = live("main");
    if (!w) return no_window("main");
    if (menubar_) gtk_widget_destroy(menubar_);
    menubar_ = gtk_menu_bar_new();
    for (auto child : it->second.spec.items) gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), make_item(child));
    gtk_box_pack_start(GTK_BOX(w->box), menubar_, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(w->box), menubar_, 0);
    gtk_widget_show_all(menubar_);
    return {};
  }

  Status menu_set_text(std::uint64_t rid, const std::string& text) override {
    auto it = menus_.find(rid);
    if (it == menus_.end()) return fail(fmt::format("menu: no menu item {}", rid));
    it->second.spec.text = text;
    for (GtkWidget* item : it->second.widgets) {
      if (GTK_IS_MENU_ITEM(item)) gtk_menu_item_set_label(GTK_MENU_ITEM(item), text.c_str());
    }
    return {};
  }

  Status menu_set_enabled(std::uint64_t rid, bool enabled) override {
    auto it = menus_.find(rid);
    if (it == menus_.end()) return fail(fmt::format("menu: no menu item {}", rid));
    it->second.spec.enabled = enabled;
    for (GtkWidget* item : it->second.widgets) gtk_widget_set_sensitive(item, enabled);
    return {};
  }

  Status menu_popup(std::uint64_t rid, const std::string& window) override {
    auto it = menus_.find(rid);
    if (it == menus_.end()) return fail(fmt::format("menu: no menu {}", rid));
    Window* w = live(window);
    if (!w) return no_window(window);
    GtkWidget* menu = gtk_menu_new();
    for (auto child : it->second.spec.items) gtk_menu_shell_append(GTK_MENU_SHELL(menu), make_item(child));
    gtk_menu_attach_to_widget(GTK_MENU(menu), w->window, nullptr);
    gtk_widget_show_all(menu);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
    // Popups are made anew each time; the old one goes once it is hidden.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* m, gpointer) {
                       // GTK deactivates the menu before it activates the chosen item, so the
                       // destruction waits for an idle turn; done at once, it could take the item
                       // away before on_menu_activate has run.
                       g_idle_add([](gpointer p) -> gboolean {
                         gtk_widget_destroy(GTK_WIDGET(p));
                         return G_SOURCE_REMOVE;
                       }, m);
                     }), nullptr);
    return {};
  }

 private:
  // Carried as the signal's user data and deleted by the response handler once it has answered.
  struct DialogJob {
    commands::Answer answer;
    bool multiple;
  };

  struct RevealJob {
    commands::Answer answer;
    std::string first;
  };

  static Status no_window(std::string_view label) { return fail(fmt::format("window not found: {}", label)); }

  // Every letter matched in either case, so "orvane" also finds "X.ORVANE".
  static std::string any_case_pattern(const std::string& ext) {
    // For example, "mp4" becomes *.[mM][pP]4.
    std::string p = "*.";
    for (char ch : ext) {
      if (std::isalpha(static_cast<unsigned char>(ch))) {
        p += '[';
        p += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        p += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        p += ']';
      } else if (ch == '*' || ch == '?' || ch == '[') {
        // Glob characters are put in brackets so that they match themselves: * becomes [*].
        p += '[';
        p += ch;
        p += ']';
      } else {
        p += ch;
      }
    }
    return p;
  }

  static void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* job = static_cast<DialogJob*>(data);
    // A cancelled dialog answers null. An accepted one answers an array when several files were
    // allowed, even if one was chosen, and a plain string otherwise.
    json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
      json list = json::array();
      for (GSList* f = files; f; f = f->next) {
        list.push_back(static_cast<char*>(f->data));
        g_free(f->data);
      }
      g_slist_free(files);
      if (job->multiple) {
        result = std::move(list);
      } else if (!list.empty()) {
        result = list[0];
      }
    }
    job->answer(commands::json_reply(std::move(result)));
    delete job;
    g_object_unref(dialog);
  }

  // Any response, including closing the dialog, counts as acknowledged and answers null.
  static void on_message_response(GtkDialog* dialog, gint, gpointer data) {
    auto* job = static_cast<DialogJob*>(data);
    job->answer(commands::json_reply(nullptr));
    delete job;
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }

  static Status open_folder_of(const std::string& path) {
    std::filesystem::path p = std::filesystem::absolute(path);
    std::filesystem::path folder = std::filesystem::is_directory(p) ? p : p.parent_path();
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (!uri) return fail(fmt::format("reveal {}: not a path", path));
    GError* err = nullptr;
    bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
    g_free(uri);
    if (!ok) {
      std::string why = err ? err->message : "no file manager";
      if (err) g_error_free(err);
      return fail(fmt::format("reveal {}: {}", path, why));
    }
    return {};
  }

  static void on_reveal_done(GObject* source, GAsyncResult* res, gpointer data) {
    auto* job = static_cast<RevealJob*>(data);
    GError* err = nullptr;
    GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
    if (v) {
      g_variant_unref(v);
      job->answer(commands::json_reply(nullptr));
    } else {
      if (err) g_error_free(err);
      Status s = open_folder_of(job->first);
      job->answer(s ? commands::json_reply(nullptr) : Result<commands::Reply>(fail(s.error())));
    }
    delete job;
  }

  // Builds the widget for a node, and for a menu or submenu its children by recursion. Listing the
  // widget in its node lets later text and enabled changes reach it.
  GtkWidget* make_item(std::uint64_t rid) {
    MenuNode& node = menus_.at(rid);
    const MenuSpec& spec = node.spec;
    GtkWidget* item = nullptr;
    switch (spec.kind) {
      case MenuKind::separator:
        item = gtk_separator_menu_item_new();
        break;
      case MenuKind::check:
        item = gtk_check_menu_item_new_with_mnemonic(spec.text.c_str());
        // Set before "activate" is connected: changing the check state emits that signal, and
        // building the menu must not be reported to the page as a choice.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), spec.checked);
        break;
      case MenuKind::menu:
      case MenuKind::submenu: {
        item = gtk_menu_item_new_with_mnemonic(spec.text.c_str());
        GtkWidget* sub = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(sub), accel_group());
        for (auto child : spec.items) gtk_menu_shell_append(GTK_MENU_SHELL(sub), make_item(child));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
        break;
      }
      case MenuKind::item:
        item = gtk_menu_item_new_with_mnemonic(spec.text.c_str());
        break;
    }
    gtk_widget_set_sensitive(item, spec.enabled);
    if (spec.accelerator) {
      guint key = 0;
      GdkModifierType mods{};
      gtk_accelerator_parse(spec.accelerator->c_str(), &key, &mods);
      // The key stays 0 when the accelerator text cannot be parsed, and the item then simply has
      // no shortcut.
      if (key) gtk_widget_add_accelerator(item, "activate", accel_group(), key, mods, GTK_ACCEL_VISIBLE);
    }
    if (spec.kind == MenuKind::item || spec.kind == MenuKind::check) {
      g_object_set_data_full(G_OBJECT(item), "orvane-menu-id", g_strdup(spec.id.c_str()), g_free);
      g_signal_connect(item, "activate", G_CALLBACK(on_menu_activate), this);
    }
    node.widgets.push_back(item);
    g_signal_connect(item, "destroy", G_CALLBACK(on_menu_item_gone), this);
    return item;
  }

  GtkAccelGroup* accel_group() {
    if (!accels_) {
      accels_ = gtk_accel_group_new();
      if (Window* w = live("main")) gtk_window_add_accel_group(GTK_WINDOW(w->window), accels_);
    }
    return accels_;
  }

  static void on_menu_activate(GtkMenuItem* item, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "orvane-menu-id"));
    // The event goes to the main window even when the popup was opened from another one.
    shell->emit("main", "menu://item", json{{"id", id ? id : ""}});
  }

  static void on_menu_item_gone(GtkWidget* item, gpointer self) {
    // The widget does not say which node it came from, so each node is searched. Without this,
    // menu_set_text would later write to a destroyed widget.
    for (auto& [rid, node] : static_cast<GtkShell*>(self)->menus_) std::erase(node.widgets, item);
  }

  bool has_listener(std::string_view event, std::string_view window) const {
    auto it = listeners_.find(std::string(event));
    if (it == listeners_.end()) return false;
    for (const auto& [id, w] : it->second) {
      if (w == window) return true;
    }
    return false;
  }

  static std::optional<splash::Monitor> monitor_of(GdkMonitor* m) {
    if (!m) return std::nullopt;
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    int scale = gdk_monitor_get_scale_factor(m);
    if (scale < 1) scale = 1;
    // GDK reports logical pixels; the launch sequence reckons in physical ones.
    return splash::Monitor{static_cast<double>(g.width) * scale, static_cast<double>(g.height) * scale,
                           static_cast<double>(g.x) * scale, static_cast<double>(g.y) * scale,
                           static_cast<double>(scale)};
  }

  GdkMonitor* monitor_for(Window& w) {
    GdkDisplay* display = gtk_widget_get_display(w.window);
    gtk_widget_realize(w.window);
    if (GdkWindow* gw = gtk_widget_get_window(w.window)) {
      if (GdkMonitor* m = gdk_display_get_monitor_at_window(display, gw)) return m;
    }
    return gdk_display_get_primary_monitor(display);
  }

  static void resize(Window& w, int width, int height) {
    GtkWindow* win = GTK_WINDOW(w.window);
    // A window that is not resizable keeps the size it requests.
    if (!gtk_window_get_resizable(win)) gtk_widget_set_size_request(w.window, width, height);
    gtk_window_set_default_size(win, width, height);
    gtk_window_resize(win, width, height);
  }

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // Queued to the main loop in call order; run at once on the main thread.
  template <class F>
  void later(F fn) {
    if (on_main_thread()) return fn();
    auto* job = new F(std::move(fn));
    // The default priority instead of the lower idle one keeps these jobs from waiting behind
    // redraws. GLib dispatches sources of equal priority in the order they were added, which
    // preserves the call order.
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer p) -> gboolean {
                      (*static_cast<F*>(p))();
                      return G_SOURCE_REMOVE;
                    }, job, [](gpointer p) { delete static_cast<F*>(p); });
  }

  template <class T, class F>
  T ask(F fn) {
    // On the main thread the answer is computed directly: waiting for a job that this same thread
    // must run would never end.
    if (on_main_thread()) return fn();
    // Shared between the waiting caller and the queued job, so the promise outlives set_value even
    // if the caller has already returned.
    auto done = std::make_shared<std::promise<T>>();
    auto answer = done->get_future();
    later([done, fn = std::move(fn)] { done->set_value(fn()); });
    // Blocks until the main loop has run the job; the main thread must therefore not be waiting
    // for this thread.
    return answer.get();
  }

  // Null for an unknown label and for a window already destroyed, which callers treat alike.
  Window* live(std::string_view label) {
    Window* w = find(label);
    return w && w->window ? w : nullptr;
  }

  // The pointer goes into windows_ and holds until create_window next adds an entry; run() makes
  // the windows before it enters the main loop.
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

  // Has to run before create_window, which gives each view this context and this content manager,
  // so the windows share storage, scheme handler and injected script.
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
      // Runs at document start in the top frame, before the page's own scripts, and not in
      // embedded frames.
      WebKitUserScript* script = webkit_user_script_new(generated::link_opener_js, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content_, script);
      webkit_user_script_unref(script);
    }
  }

  // Makes the window and starts loading its page but leaves the window itself hidden; show() makes
  // it visible.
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
      // The visual has to be chosen before the window is realized. Without an RGBA visual the
      // window keeps the default one.
      if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(w.window, rgba);
      gtk_widget_set_app_paintable(w.window, TRUE);
    }
    // These properties can only be set at construction, which is why the view is made with
    // g_object_new.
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
    g_signal_connect(w.window, "destroy", G_CALLBACK(on_destroyed), this);
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(w.window, "configure-event", G_CALLBACK(on_configure), this);
    w.box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(w.window), w.box);
    gtk_box_pack_end(GTK_BOX(w.box), GTK_WIDGET(w.view), TRUE, TRUE, 0);
    gtk_widget_show(w.box);
    gtk_widget_show(GTK_WIDGET(w.view));
    // Added before the load begins, because the signal and request handlers find their window by
    // searching this list. `w` is copied, so later changes must go to the stored entry.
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
    // Keeps the request alive while the worker prepares the answer; the reference is dropped on
    // the main thread after finish().
    g_object_ref(req);
    pool_->spawn([this, req, uri] {
      auto r = web::serve(uri, *context_->web_files, context_->config.csp);
      on_main([req, r = std::move(r)]() mutable {
        finish(req, r.status, r.status == 200 ? "OK" : "Internal Error", r.content_type, std::move(r.body), r.csp);
        g_object_unref(req);
      });
    });
  }

  // Handles one command call in a fixed order: identify the window, check permission, check the
  // method, read the body, dispatch. A refused call is answered before its body is touched.
  void handle_ipc(WebKitURISchemeRequest* req, std::string name) {
    auto refuse = [&](int status, const char* reason, const std::string& text) {
      finish(req, status, reason, "text/plain; charset=utf-8", text_bytes(text));
    };
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(req);
    Window* from = find(view);
    commands::Headers headers;
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(req)) {
      // Names are stored in lower case, so the lookups below do not depend on how they were sent;
      // for a repeated header the last value stays.
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, h);
      const char *key, *value;
      while (soup_message_headers_iter_next(&it, &key, &value)) headers[lower(key)] = value;
    }
    // CORS does not stop the handler from running, so the gate judges every call.
    CallSite site;
    site.window = from ? from->label : "";
    site.webview = site.window;
    site.page_url = view && webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : "";
    site.local = from && is_local(site.page_url, headers);
    auto pass = check_call(context_->permissions, name, site);
    if (!pass) {
      refuse(403, "Forbidden", pass.error());
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(req);
    if (!method || std::strcmp(method, "POST") != 0) {
      refuse(405, "Method Not Allowed", "commands are sent with POST");
      return;
    }
    // A prefix test, so "application/json; charset=utf-8" is JSON too. A missing or different type
    // makes the body raw bytes.
    bool raw = !headers.contains("content-type") || !headers["content-type"].starts_with("application/json");
    std::size_t expected = 0;
    if (auto cl = headers.find("content-length"); cl != headers.end()) expected = std::strtoull(cl->second.c_str(), nullptr, 10);
    GInputStream* body = webkit_uri_scheme_request_get_http_body(req);

    commands::CommandCall call;
    call.name = name;
    call.headers = std::move(headers);
    call.window = from->label;

    // Balanced by the unref in `answer`, so whoever holds `answer` has to call it exactly once:
    // without a call the page waits on, and a second call would release the request twice.
    g_object_ref(req);
    commands::Answer answer = [req](Result<commands::Reply> r) {
      // Commands may answer from a worker thread, while WebKit has to be given the response on the
      // main one.
      on_main([req, r = std::move(r)]() mutable {
        answer_request(req, std::move(r));
        g_object_unref(req);
      });
    };

    // Shell operations are run here, on the main thread, because the ShellControl window calls
    // touch GTK directly. The grants from the permission check go with them.
    if (name.starts_with("plugin:")) {
      Bytes bytes = read_stream(body, expected);
      if (body) g_object_unref(body);
      run_shell_op(*this, context_->permissions, OpCall{name, parse_args(bytes), from->label, std::move(pass->grants)},
                   std::move(answer));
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
      // A false result means that the handler did not take the command. `answer` is passed without
      // a move, so it can still be used here.
      if (!handler_(std::move(call), *commands_, answer)) answer(fail(commands::not_found(called)));
    };
    // Bodies of task commands (frames, pictures) are read off the main thread.
    if (spec->runs == commands::Runs::task) {
      pool_->spawn(std::move(dispatch));
    } else {
      // Runs before handle_ipc returns, so the handler holds up the main loop for as long as it
      // takes.
      dispatch();
    }
  }

  // The request comes from an application page when the view shows one and the
  // request's own Origin and Referer, where sent, are of the application.
  static bool is_local(std::string_view page, const commands::Headers& headers) {
    const std::string origin = config::kAppOrigin;
    // The slash belongs to the test: without it a longer host that merely starts with the origin
    // would match.
    if (!page.starts_with(origin + "/")) return false;
    if (auto o = headers.find("origin"); o != headers.end() && o->second != origin) return false;
    if (auto r = headers.find("referer"); r != headers.end() && !r->second.starts_with(origin + "/")) return false;
    return true;
  }

  // Empty or malformed input gives an empty object: the last argument of json::parse turns off
  // exceptions, and a failed parse comes back as a discarded value.
  static json parse_args(const Bytes& bytes) {
    if (bytes.empty()) return json::object();
    json v = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return v.is_discarded() ? json::object() : v;
  }

  static void answer_request(WebKitURISchemeRequest* req, Result<commands::Reply> r) {
    if (!r) {
      // The status is chosen by the wording of the error: "Command x not found" gives 404, other
      // errors 400. Changing that wording where the message is made changes the status too.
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
    if (!w) return;
    // A reload or navigation of the main page leaves any render it drove without a driver.
    if (event == WEBKIT_LOAD_STARTED && w->label == "main" && w->page_loaded) shell->main_page_left();
    // Set when the first load finishes, so the start of that first load does not count as leaving
    // the page.
    if (event == WEBKIT_LOAD_FINISHED) w->page_loaded = true;
    if (!shell->page_load_) return;
    if (event == WEBKIT_LOAD_STARTED) shell->page_load_(*shell, w->label, run::LoadEvent::started);
    if (event == WEBKIT_LOAD_FINISHED) shell->page_load_(*shell, w->label, run::LoadEvent::finished);
  }

  void main_page_left() {
    if (run_event_) run_event_(*this, run::RunEvent::main_page_left);
  }

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    // The reload below starts a load as well, so once the page had loaded, its loss is reported
    // twice: here and in on_load_changed. The hook has to bear that.
    if (Window* w = shell->find(view); w && w->label == "main") shell->main_page_left();
    webkit_web_view_reload(view);
  }

  // Reached, for instance, when a script calls window.close(). It goes past on_delete, so a close
  // listener is not asked.
  static void on_view_close(WebKitWebView* view, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find(view);
    if (w && w->label == "main") shell->exit_process(0, false);
    if (w && w->window) gtk_widget_destroy(w->window);
  }

  Window* find_widget(GtkWidget* widget) {
    for (auto& w : windows_) {
      if (w.window == widget) return &w;
    }
    return nullptr;
  }

  // A page that listens for the close request decides itself: it commits its
  // edits and then destroys the window.
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find_widget(widget);
    if (!w) return FALSE;
    if (shell->has_listener(kCloseRequested, w->label)) {
      shell->emit(w->label, kCloseRequested, nullptr);
      // TRUE stops GTK from destroying the window; it stays until the page has it destroyed.
      return TRUE;
    }
    if (w->label == "main") shell->exit_process(0, false);
    return FALSE;
  }

  static void on_destroyed(GtkWidget* widget, gpointer self) {
    if (Window* w = static_cast<GtkShell*>(self)->find_widget(widget)) {
      // The entry stays and only its pointers are cleared, so a later call for this label is
      // answered with "window not found".
      w->window = nullptr;
      w->box = nullptr;
    }
  }

  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
    if (Window* w = static_cast<GtkShell*>(self)->find_widget(widget)) {
      w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    return FALSE;
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find_widget(widget);
    if (w && shell->has_listener(kResized, w->label)) {
      int scale = gtk_widget_get_scale_factor(widget);
      // configure-event also comes for moves, so only a changed size is sent. The size is recorded
      // only while the page listens, so the first event after it starts listening is sent unless
      // the size matches the last one told.
      if (w->width != event->width || w->height != event->height) {
        w->width = event->width;
        w->height = event->height;
        // The page gets physical pixels: 800 by 600 at scale 2 is sent as 1600 by 1200.
        shell->emit(w->label, kResized, json{{"width", event->width * scale}, {"height", event->height * scale}});
      }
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

  // Automation drives the existing main view instead of a new one; create_window has marked it as
  // controlled by automation, which WebKit requires.
  static WebKitWebView* on_automation_view(WebKitAutomationSession*, gpointer self) {
    auto* shell = static_cast<GtkShell*>(self);
    Window* w = shell->find(std::string_view("main"));
    return w ? w->view : nullptr;
  }

  std::vector<char*> argv_;
  std::filesystem::path program_;
  std::unique_ptr<updater::Updater> updater_;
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
  std::thread::id main_thread_;
  std::map<std::string, std::map<std::uint64_t, std::string>> listeners_;  // event → id → window
  std::uint64_t next_listener_ = 0;
  // A std::map keeps its nodes in place, so make_item can hold a reference to one while it
  // recurses.
  std::map<std::uint64_t, MenuNode> menus_;
  std::uint64_t next_menu_ = 0;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accels_ = nullptr;
};

}  // namespace

// Call this on the thread that will run the main loop: the constructor records the current thread
// as the main one, and later() and ask() compare against it.
std::unique_ptr<run::ShellBuilder> make_gtk_shell(int argc, char** argv) {
  return std::make_unique<GtkShell>(argc, argv);
}

}  // namespace orvane::platform::shell
