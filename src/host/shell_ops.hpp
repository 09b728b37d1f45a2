// The shell's own operations, reached by names beginning "plugin:"; they never
// reach the command catalogue. This file decodes their arguments and routes
// them to the window layer; names granted but not built answer a clear error.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"
#include "config/permissions.hpp"
#include "updates/updater.hpp"

namespace orvane::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialog {
  std::string title;
  std::optional<std::string> default_path;
  bool directory = false;
  bool multiple = false;
  bool save = false;
  std::vector<FileFilter> filters;
};

struct MessageDialog {
  std::string title;
  std::string message;
  std::string kind;    // "info", "warning" or "error"
  std::string detail;  // the technical cause, shown under "Details" when not empty
};

enum class MenuKind { menu, submenu, item, check, separator, standard };

// What a standard item does here. Those with no meaning on Linux (the
// system's services, hiding applications) are accepted and build nothing.
enum class StandardAction { none, separator, edit, close_window, fullscreen, minimize, maximize };

struct StandardItem {
  std::string_view name;   // as the page names it
  std::string_view title;  // shown unless the page gives a text
  std::string_view key;    // GTK accelerator text, or empty
  // Shown only: the key stays with the web view, whose own editing and the
  // page's shortcuts answer it; the item runs the same command when chosen.
  bool key_shown_only = false;
  StandardAction action = StandardAction::none;
  std::string_view command;  // the web view's editing command
};

const StandardItem* standard_item(std::string_view name);

struct MenuSpec {
  MenuKind kind = MenuKind::item;
  std::string id;  // sent back when the item is chosen
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;  // GTK accelerator text
  const StandardItem* standard = nullptr;  // for MenuKind::standard
  std::vector<std::uint64_t> items;        // children, by resource id
};

// What the window layer offers to the operations. Every window operation names
// its window by label.
class ShellControl {
 public:
  virtual ~ShellControl() = default;
  [[noreturn]] virtual void exit_app(int code) = 0;
  [[noreturn]] virtual void restart_app() = 0;
  virtual std::string app_version() const = 0;

  virtual Status set_size(const std::string& label, int width, int height) = 0;
  virtual Status center(const std::string& label) = 0;
  virtual Status set_fullscreen(const std::string& label, bool on) = 0;
  virtual Result<bool> is_fullscreen(const std::string& label) = 0;
  virtual Status destroy(const std::string& label) = 0;
  virtual Status start_dragging(const std::string& label) = 0;
  virtual Status toggle_maximize(const std::string& label) = 0;

  virtual std::uint64_t listen(const std::string& event, const std::string& window) = 0;
  virtual void unlisten(const std::string& event, std::uint64_t id) = 0;

  // Dialogs answer later, once the user has chosen.
  virtual void file_dialog(const std::string& window, FileDialog dialog, commands::Answer answer) = 0;
  virtual void message_dialog(const std::string& window, MessageDialog dialog, commands::Answer answer) = 0;

  virtual Status open_url(const std::string& url) = 0;
  virtual void reveal(const std::vector<std::string>& paths, commands::Answer answer) = 0;

  virtual Result<std::uint64_t> menu_new(MenuSpec spec) = 0;
  virtual Status menu_set_as_app_menu(std::uint64_t rid) = 0;
  virtual Status menu_set_text(std::uint64_t rid, const std::string& text) = 0;
  virtual Status menu_set_enabled(std::uint64_t rid, bool enabled) = 0;
  virtual Status menu_popup(std::uint64_t rid, const std::string& window) = 0;

  // The updater service; none when it was not registered.
  virtual updates::Updater* updater() = 0;
  // Long operations run here, off the main thread.
  virtual void spawn(std::function<void()> job) = 0;
  virtual void emit(std::string_view window, std::string_view event, const commands::json& payload) = 0;
};

struct OpCall {
  std::string name;
  commands::json args;
  std::string window;                 // label of the calling window
  std::vector<config::Grant> grants;  // what the gate matched
};

// Runs an operation that passed the gate; answers exactly once.
void run_shell_op(ShellControl& shell, const config::PermissionTable& table, OpCall call, commands::Answer answer);

// "CmdOrCtrl+Shift+O" and the like to GTK's "<Control><Shift>o"; none when the
// text names no key.
std::optional<std::string> gtk_accelerator(std::string_view text);

}  // namespace orvane::host
