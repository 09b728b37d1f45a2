/*
 * Expands a compact list of services and operations into the table that says which page may call
 * what. permission_table turns each listed pair into one key and adds the same grant under it,
 * then attaches the URL patterns for the opener. The denied operations, the scopes of single
 * operations and the flag for the program's own commands keep their empty or false defaults.
 */
#include "config/permissions.hpp"

#include <string_view>

namespace orvane::config {
namespace {

// The views point at string literals, which live as long as the process, so nothing here owns
// text.
struct ServiceOps {
  std::string_view service;
  std::vector<std::string_view> ops;
};

// Each service's default set, plus the window service's five single grants.
// Two names come through a default set and singly too, so they carry two grants.
const std::vector<ServiceOps>& granted() {
  // Built on the first call and shared by later ones; the language makes that first build safe
  // across threads.
  static const std::vector<ServiceOps> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "supports_multiple_windows",
        "version", "shell_version"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir", "reveal_item_in_dir"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"exit", "restart"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name", "available_monitors", "current_monitor", "cursor_position", "get_all_windows",
        "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
        "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
        "scale_factor", "scene_identifier", "theme", "title",
        // beyond the default set
        "center", "destroy", "set_fullscreen", "set_size", "start_dragging", "is_fullscreen"}},
  };
  return table;
}

// Wraps a pattern as a map with the single key "url", the shape used for the opener's entries
// below.
ScopeValue url_value(std::string pattern) { return ScopeValue{ScopeMap{{"url", ScopeValue{std::move(pattern)}}}}; }

}  // namespace

PermissionTable permission_table() {
  PermissionTable t;
  // One grant serves the whole list: local pages in the window labelled "main". The splash window
  // therefore gets nothing from this table, and a renamed main window would lose its operations.
  const Grant local_main{.origin = OriginKind::local,
                         .remote_url_pattern = {},
                         .window_patterns = {"main"},
                         .webview_patterns = {},
                         .scope_id = std::nullopt};
  for (const auto& s : granted()) {
    for (auto op : s.ops) {
      // The key reads like "plugin:opener|open_url". A name listed twice, such as the window
      // service's is_fullscreen, adds a second grant under the same key instead of replacing the
      // first.
      t.allowed_ops["plugin:" + std::string(s.service) + "|" + std::string(op)].push_back(local_main);
    }
  }
  // Keyed by service, not by operation, so one rule stands for the whole opener.
  t.service_scopes["opener"] = ScopeRule{
      .allow = {url_value("mailto:*"), url_value("tel:*"), url_value("http://*"), url_value("https://*")}, .deny = {}};
  return t;
}

}  // namespace orvane::config
