/*
 * Builds each window hidden, with its web view already loading, and turns GTK and WebKit signals
 * into calls on WindowEvents. The signal handlers get the table's address as user data and look
 * entries up by widget or view, so the table must outlive its windows and stay at one address.
 * Entries are never erased: destruction only clears the widget pointers, so find can return a
 * destroyed window while live cannot. The free functions that take a Window expect w.window to be
 * set. Window pointers lead into a vector and hold only until the next create.
 */
#include "host/gtk_windows.hpp"

#include <fmt/format.h>

namespace orvane::host {

Status WindowTable::create(const config::WindowConfig& cfg, WebKitWebContext* context,
                           WebKitUserContentManager* content, bool automation) {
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
  // Only the minimum is flagged as valid, so the zeroed remaining fields of the geometry have no
  // effect.
  if (cfg.min_size) {
    GdkGeometry hints{};
    hints.min_width = cfg.min_size->first;
    hints.min_height = cfg.min_size->second;
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  // The visual has to be chosen before the window is realized. On a screen without an alpha visual
  // the window keeps its default one.
  if (cfg.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(w.window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(w.window, rgba);
    gtk_widget_set_app_paintable(w.window, TRUE);
  }
  // These three properties can be set only while the view is being constructed, which is why it is
  // made through g_object_new.
  w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  // The view paints its own background over the window's, so it needs a colour with zero alpha as
  // well.
  if (cfg.transparent) {
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(w.view, &clear);
  }
  WebKitSettings* settings = webkit_web_view_get_settings(w.view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Painted on the processor: the preview's canvas, redrawn every frame, keeps
  // the frame rate that way, and without a GPU the compositor's GL paths run on
  // Mesa's software rasteriser, which has taken the page down.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Connected before the load starts, so the first page's events reach the handlers too.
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
  // Only the children are shown here; the top-level window stays hidden until it is shown
  // elsewhere.
  gtk_widget_show(w.box);
  gtk_widget_show(GTK_WIDGET(w.view));
  // The entry must be stored before the load begins, because on_load_changed drops events for a
  // view it cannot find.
  windows_.push_back(w);
  // The address has to start with the prefix that on_decide_policy accepts, or this first load
  // would be refused too.
  std::string uri = std::string(config::kAppOrigin) + "/" + cfg.page;
  webkit_web_view_load_uri(w.view, uri.c_str());
  return {};
}

Window* WindowTable::live(std::string_view label) {
  Window* w = find(label);
  return w && w->window ? w : nullptr;
}

// Labels are compared exactly, and the earliest created entry wins if two share one.
Window* WindowTable::find(std::string_view label) {
  for (auto& w : windows_) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

Window* WindowTable::find(WebKitWebView* view) {
  for (auto& w : windows_) {
    if (w.view == view) return &w;
  }
  return nullptr;
}

Window* WindowTable::find_widget(GtkWidget* widget) {
  for (auto& w : windows_) {
    if (w.window == widget) return &w;
  }
  return nullptr;
}

// TRUE tells WebKit the decision has been made here; FALSE leaves it to WebKit's default handling,
// as for responses and for navigation within the app.
gboolean WindowTable::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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

void WindowTable::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* table = static_cast<WindowTable*>(self);
  if (Window* w = table->find(view)) table->events_.load_changed(*w, event);
}

// The shell hears of the crash before the reload, so it can reset what it keeps about the page
// before new load events arrive.
void WindowTable::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* table = static_cast<WindowTable*>(self);
  if (Window* w = table->find(view)) table->events_.web_process_terminated(*w);
  webkit_web_view_reload(view);
}

// Destroying the widget directly raises no delete-event, so delete_requested is not asked on this
// path. The shell is told while the window still exists, and the pointer is tested afterwards
// because that callback may already have destroyed it.
void WindowTable::on_view_close(WebKitWebView* view, gpointer self) {
  auto* table = static_cast<WindowTable*>(self);
  Window* w = table->find(view);
  if (!w) return;
  table->events_.view_closed(*w);
  if (w->window) gtk_widget_destroy(w->window);
}

// FALSE lets GTK go on to destroy the window, which then brings on_destroyed; TRUE stops it there.
gboolean WindowTable::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* table = static_cast<WindowTable*>(self);
  Window* w = table->find_widget(widget);
  return w && table->events_.delete_requested(*w) ? TRUE : FALSE;
}

void WindowTable::on_destroyed(GtkWidget* widget, gpointer self) {
  if (Window* w = static_cast<WindowTable*>(self)->find_widget(widget)) {
    w->window = nullptr;
    w->box = nullptr;
  }
}

gboolean WindowTable::on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) {
  if (Window* w = static_cast<WindowTable*>(self)->find_widget(widget)) {
    // new_window_state holds the complete state rather than the change, so leaving fullscreen
    // clears the flag as well.
    w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  }
  return FALSE;
}

gboolean WindowTable::on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer self) {
  auto* table = static_cast<WindowTable*>(self);
  if (Window* w = table->find_widget(widget)) table->events_.configured(*w, *event);
  // FALSE passes the event on to GTK, which needs it for its own size handling.
  return FALSE;
}

Status no_window(std::string_view label) { return fail(fmt::format("window not found: {}", label)); }

void resize(Window& w, int width, int height) {
  GtkWindow* win = GTK_WINDOW(w.window);
  // A window that is not resizable keeps the size it requests.
  if (!gtk_window_get_resizable(win)) gtk_widget_set_size_request(w.window, width, height);
  // The default size serves a window not yet shown, the resize one already on screen.
  gtk_window_set_default_size(win, width, height);
  gtk_window_resize(win, width, height);
}

// Centres within the work area, which leaves out panels and docks. With an area of 1920 by 1040 at
// (0, 40) and a window of 800 by 600, x is 0 + 1120 / 2 = 560 and y is 40 + 440 / 2 = 260. A
// window larger than the area gets a negative offset and overhangs evenly.
Status center(Window& w) {
  GtkWindow* win = GTK_WINDOW(w.window);
  GdkMonitor* m = monitor_for(w);
  if (!m) return fail("center: no monitor");
  GdkRectangle area;
  gdk_monitor_get_workarea(m, &area);
  int width = 0, height = 0;
  gtk_window_get_size(win, &width, &height);
  gtk_window_move(win, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

// Hands the move to the window manager as if button 1 had been pressed at the pointer's current
// root position. It needs a realized window, since one without a GdkWindow has nothing to drag.
Status start_dragging(Window& w) {
  GdkWindow* gw = gtk_widget_get_window(w.window);
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w.window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!gw || !pointer) return fail("start_dragging: no pointer");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gdk_window_begin_move_drag_for_device(gw, pointer, 1, x, y, GDK_CURRENT_TIME);
  return {};
}

void toggle_maximize(Window& w) {
  GtkWindow* win = GTK_WINDOW(w.window);
  if (gtk_window_is_maximized(win)) {
    gtk_window_unmaximize(win);
  } else {
    gtk_window_maximize(win);
  }
}

// Position and size are both multiplied by the scale: 1280 by 720 at x 1280 with scale 2 becomes
// 2560 by 1440 at x 2560. A null monitor gives no value.
std::optional<splash::Monitor> monitor_of(GdkMonitor* m) {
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

// Realizing first gives even a window that was never shown a GdkWindow to look up. The primary
// monitor is the fallback and can itself be null, so callers have to test the result.
GdkMonitor* monitor_for(Window& w) {
  GdkDisplay* display = gtk_widget_get_display(w.window);
  gtk_widget_realize(w.window);
  if (GdkWindow* gw = gtk_widget_get_window(w.window)) {
    if (GdkMonitor* m = gdk_display_get_monitor_at_window(display, gw)) return m;
  }
  return gdk_display_get_primary_monitor(display);
}

}  // namespace orvane::host
