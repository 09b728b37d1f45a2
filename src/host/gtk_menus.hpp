// Menus over GTK 3: the menus the page describes, by resource id, made into
// the main window's menu bar or a popup. Widgets are made from a menu when it
// is shown, and every widget made from a node follows its later changes.
#pragma once
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/gtk_windows.hpp"
#include "host/shell_ops.hpp"

namespace orvane::host {

class MenuTable {
 public:
  // Told the id of every item the user chooses.
  using Chosen = std::function<void(const std::string& id)>;

  MenuTable(WindowTable& windows, Chosen chosen) : windows_(windows), chosen_(std::move(chosen)) {}

  Result<std::uint64_t> add(MenuSpec spec);
  Status set_as_app_menu(std::uint64_t rid);
  Status set_text(std::uint64_t rid, const std::string& text);
  Status set_enabled(std::uint64_t rid, bool enabled);
  Status popup(std::uint64_t rid, const std::string& window);

 private:
  struct MenuNode {
    MenuSpec spec;
    std::vector<GtkWidget*> widgets;
  };

  GtkWidget* make_item(std::uint64_t rid);  // null for an item that builds nothing
  std::vector<GtkWidget*> make_items(const std::vector<std::uint64_t>& rids);
  GtkWidget* make_standard(MenuNode& node);
  static void on_standard(GtkMenuItem* item, gpointer self);
  GtkAccelGroup* accel_group();
  static void on_activate(GtkMenuItem* item, gpointer self);
  static void on_item_gone(GtkWidget* item, gpointer self);

  WindowTable& windows_;
  Chosen chosen_;
  std::map<std::uint64_t, MenuNode> menus_;
  std::uint64_t next_ = 0;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accels_ = nullptr;
};

}  // namespace orvane::host
