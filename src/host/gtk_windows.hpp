// Application windows over GTK 3: each a top-level window holding one web
// view, the table that finds them by label, view or widget, the window
// operations, and the window signals handed on to the shell.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "base/result.hpp"
#include "splash/splash.hpp"

namespace orvane::host {

struct Window {
  std::string label;
  GtkWidget* window = nullptr;  // null once destroyed
  GtkWidget* box = nullptr;
  WebKitWebView* view = nullptr;
  bool fullscreen = false;
  int width = 0, height = 0;  // last size told to the page
  bool page_loaded = false;   // its first page has finished loading
};

// What a window's signals ask of the shell.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  // The user asked to close the window; true keeps it open.
  virtual bool delete_requested(Window& w) = 0;
  virtual void configured(Window& w, const GdkEventConfigure& event) = 0;
  virtual void load_changed(Window& w, WebKitLoadEvent event) = 0;
  virtual void view_closed(Window& w) = 0;
  virtual void web_process_terminated(Window& w) = 0;
};

class WindowTable {
 public:
  explicit WindowTable(WindowEvents& events) : events_(events) {}

  // Makes the window and its view and starts loading its page.
  Status create(const config::WindowConfig& cfg, WebKitWebContext* context, WebKitUserContentManager* content,
                bool automation);

  Window* find(std::string_view label);
  Window* find(WebKitWebView* view);
  Window* find_widget(GtkWidget* widget);
  // A window that has not been destroyed.
  Window* live(std::string_view label);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self);
  static void on_view_close(WebKitWebView* view, gpointer self);
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self);
  static void on_destroyed(GtkWidget* widget, gpointer self);
  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);

  WindowEvents& events_;
  std::vector<Window> windows_;
};

Status no_window(std::string_view label);
void resize(Window& w, int width, int height);
Status center(Window& w);
Status start_dragging(Window& w);
void toggle_maximize(Window& w);
std::optional<splash::Monitor> monitor_of(GdkMonitor* m);
GdkMonitor* monitor_for(Window& w);

}  // namespace orvane::host
