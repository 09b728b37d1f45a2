/*
 * Keeps menu descriptions by number and builds GTK widgets from them whenever a menu bar or popup
 * is shown. Each node lists the live widgets made from it, so a change of text or state reaches
 * those on screen and is also stored for later builds. A "destroy" handler takes dying widgets off
 * these lists. Choosing an ordinary or check item reports its id through the callback, while
 * standard items act directly on the main window.
 */
#include "host/gtk_menus.hpp"

#include <fmt/format.h>

namespace orvane::host {

namespace {

bool is_separator(GtkWidget* w) { return GTK_IS_SEPARATOR_MENU_ITEM(w); }

// Items that build nothing leave no gap: no separator opens or closes a menu
// or follows another.
void append_all(GtkMenuShell* shell, const std::vector<GtkWidget*>& items) {
  // With a null for an item that built nothing, the list null, separator, A, separator, null,
  // separator, B, separator ends up as A, separator, B.
  std::vector<GtkWidget*> kept;
  for (GtkWidget* w : items) {
    if (!w) continue;
    if (is_separator(w) && (kept.empty() || is_separator(kept.back()))) {
      // A dropped separator has no parent and still carries a floating reference. Sinking and then
      // releasing it destroys it, which also fires on_item_gone and takes it off its node's list.
      g_object_ref_sink(w);
      g_object_unref(w);
      continue;
    }
    kept.push_back(w);
  }
  while (!kept.empty() && is_separator(kept.back())) {
    g_object_ref_sink(kept.back());
    g_object_unref(kept.back());
    kept.pop_back();
  }
  for (GtkWidget* w : kept) gtk_menu_shell_append(shell, w);
}

}  // namespace

Result<std::uint64_t> MenuTable::add(MenuSpec spec) {
  // Children must be added before the menu that holds them. As a new menu's number is not handed
  // out until it is stored, no menu can contain itself, so the recursion in make_item ends.
  for (auto rid : spec.items) {
    if (!menus_.contains(rid)) return fail(fmt::format("menu: no menu item {}", rid));
  }
  // Numbers start at 1 and are not reused; nodes are never removed from the map.
  std::uint64_t rid = ++next_;
  menus_[rid] = MenuNode{std::move(spec), {}};
  return rid;
}

Status MenuTable::set_as_app_menu(std::uint64_t rid) {
  auto it = menus_.find(rid);
  if (it == menus_.end()) return fail(fmt::format("menu: no menu {}", rid));
  Window* w = windows_.live("main");
  if (!w) return no_window("main");
  // Both lookups come first, so a failure leaves the present bar in place. Destroying the old bar
  // destroys its items, which clears them from the nodes before new ones are built.
  if (menubar_) gtk_widget_destroy(menubar_);
  menubar_ = gtk_menu_bar_new();
  append_all(GTK_MENU_SHELL(menubar_), make_items(it->second.spec.items));
  gtk_box_pack_start(GTK_BOX(w->box), menubar_, FALSE, FALSE, 0);
  // The box already holds the window's content, so the bar is moved to the first position to sit
  // on top.
  gtk_box_reorder_child(GTK_BOX(w->box), menubar_, 0);
  gtk_widget_show_all(menubar_);
  return {};
}

Status MenuTable::set_text(std::uint64_t rid, const std::string& text) {
  auto it = menus_.find(rid);
  if (it == menus_.end()) return fail(fmt::format("menu: no menu item {}", rid));
  // Stored even when no widget exists yet, because make_item reads the text from here at the next
  // build.
  it->second.spec.text = text;
  for (GtkWidget* item : it->second.widgets) {
    if (GTK_IS_MENU_ITEM(item)) gtk_menu_item_set_label(GTK_MENU_ITEM(item), text.c_str());
  }
  return {};
}

Status MenuTable::set_enabled(std::uint64_t rid, bool enabled) {
  auto it = menus_.find(rid);
  if (it == menus_.end()) return fail(fmt::format("menu: no menu item {}", rid));
  it->second.spec.enabled = enabled;
  for (GtkWidget* item : it->second.widgets) gtk_widget_set_sensitive(item, enabled);
  return {};
}

Status MenuTable::popup(std::uint64_t rid, const std::string& window) {
  auto it = menus_.find(rid);
  if (it == menus_.end()) return fail(fmt::format("menu: no menu {}", rid));
  Window* w = windows_.live(window);
  if (!w) return no_window(window);
  GtkWidget* menu = gtk_menu_new();
  append_all(GTK_MENU_SHELL(menu), make_items(it->second.spec.items));
  gtk_menu_attach_to_widget(GTK_MENU(menu), w->window, nullptr);
  gtk_widget_show_all(menu);
  gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
  // Popups are made anew each time; the old one goes once it is hidden.
  g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkWidget* m, gpointer) {
                     // GTK emits "deactivate" before the chosen item's "activate". Destroying the
                     // menu right here would lose the choice, so that waits for the next idle turn
                     // of the main loop.
                     g_idle_add(
                         [](gpointer p) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(p));
                           return G_SOURCE_REMOVE;
                         },
                         m);
                   }),
                   nullptr);
  return {};
}

// Builds the widget for one node, and through make_items the whole tree under a submenu. The
// lookup cannot miss, since add checked the children and the public methods check the top menu.
GtkWidget* MenuTable::make_item(std::uint64_t rid) {
  MenuNode& node = menus_.at(rid);
  const MenuSpec& spec = node.spec;
  GtkWidget* item = nullptr;
  switch (spec.kind) {
    case MenuKind::separator:
      item = gtk_separator_menu_item_new();
      break;
    case MenuKind::check:
      item = gtk_check_menu_item_new_with_mnemonic(spec.text.c_str());
      // Setting a check item active makes GTK emit "activate". The handler is connected further
      // down, so building a checked item is not reported as a user's choice.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), spec.checked);
      break;
    case MenuKind::menu:
    case MenuKind::submenu: {
      item = gtk_menu_item_new_with_mnemonic(spec.text.c_str());
      GtkWidget* sub = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(sub), accel_group());
      append_all(GTK_MENU_SHELL(sub), make_items(spec.items));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      break;
    }
    case MenuKind::item:
      item = gtk_menu_item_new_with_mnemonic(spec.text.c_str());
      break;
    case MenuKind::standard:
      return make_standard(node);
  }
  gtk_widget_set_sensitive(item, spec.enabled);
  if (spec.accelerator) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(spec.accelerator->c_str(), &key, &mods);
    // A key of zero means the accelerator text could not be parsed; the item then simply has no
    // shortcut.
    if (key) gtk_widget_add_accelerator(item, "activate", accel_group(), key, mods, GTK_ACCEL_VISIBLE);
  }
  // Submenus are left out because GTK also activates their items when they open, which is not a
  // choice. The id is copied onto the widget and freed with it.
  if (spec.kind == MenuKind::item || spec.kind == MenuKind::check) {
    g_object_set_data_full(G_OBJECT(item), "orvane-menu-id", g_strdup(spec.id.c_str()), g_free);
    g_signal_connect(item, "activate", G_CALLBACK(on_activate), this);
  }
  node.widgets.push_back(item);
  g_signal_connect(item, "destroy", G_CALLBACK(on_item_gone), this);
  return item;
}

std::vector<GtkWidget*> MenuTable::make_items(const std::vector<std::uint64_t>& rids) {
  std::vector<GtkWidget*> out;
  for (auto rid : rids) out.push_back(make_item(rid));
  return out;
}

GtkWidget* MenuTable::make_standard(MenuNode& node) {
  const StandardItem& std_item = *node.spec.standard;
  // An action of none builds nothing; append_all skips the null and tidies the separators around
  // it.
  if (std_item.action == StandardAction::none) return nullptr;
  GtkWidget* item = std_item.action == StandardAction::separator
                        ? gtk_separator_menu_item_new()
                        : gtk_menu_item_new_with_mnemonic(node.spec.text.c_str());
  if (!std_item.key.empty()) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(std::string(std_item.key).c_str(), &key, &mods);
    // Here the key is only drawn beside the label and not registered, so pressing it is not caught
    // by the menu.
    if (std_item.key_shown_only) {
      if (auto* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label)) {
        gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
      }
    } else if (key) {
      gtk_widget_add_accelerator(item, "activate", accel_group(), key, mods, GTK_ACCEL_VISIBLE);
    }
  }
  if (std_item.action != StandardAction::separator) {
    // The cast only satisfies GObject's untyped data pointer; on_standard reads it back as const.
    g_object_set_data(G_OBJECT(item), "orvane-standard", const_cast<StandardItem*>(&std_item));
    g_signal_connect(item, "activate", G_CALLBACK(on_standard), this);
  }
  gtk_widget_set_sensitive(item, node.spec.enabled);
  node.widgets.push_back(item);
  g_signal_connect(item, "destroy", G_CALLBACK(on_item_gone), this);
  return item;
}

void MenuTable::on_standard(GtkMenuItem* item, gpointer self) {
  auto* std_item = static_cast<const StandardItem*>(g_object_get_data(G_OBJECT(item), "orvane-standard"));
  Window* w = static_cast<MenuTable*>(self)->windows_.live("main");
  if (!std_item || !w) return;
  switch (std_item->action) {
    case StandardAction::edit:
      webkit_web_view_execute_editing_command(w->view, std::string(std_item->command).c_str());
      break;
    case StandardAction::close_window:
      // This asks the window to close through its delete event, as the title bar does, so the page
      // can still be consulted. gtk_widget_destroy would skip that.
      gtk_window_close(GTK_WINDOW(w->window));
      break;
    case StandardAction::fullscreen:
      if (w->fullscreen) {
        gtk_window_unfullscreen(GTK_WINDOW(w->window));
      } else {
        gtk_window_fullscreen(GTK_WINDOW(w->window));
      }
      break;
    case StandardAction::minimize:
      gtk_window_iconify(GTK_WINDOW(w->window));
      break;
    case StandardAction::maximize:
      toggle_maximize(*w);
      break;
    case StandardAction::none:
    case StandardAction::separator:
      break;
  }
}

// Made on first use and then shared by every menu, so one group attached to the main window serves
// all shortcuts.
GtkAccelGroup* MenuTable::accel_group() {
  if (!accels_) {
    accels_ = gtk_accel_group_new();
    if (Window* w = windows_.live("main")) gtk_window_add_accel_group(GTK_WINDOW(w->window), accels_);
  }
  return accels_;
}

void MenuTable::on_activate(GtkMenuItem* item, gpointer self) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "orvane-menu-id"));
  static_cast<MenuTable*>(self)->chosen_(id ? id : "");
}

// Without this, set_text and set_enabled would reach into freed widgets. The item does not know
// its node, so every list is searched.
void MenuTable::on_item_gone(GtkWidget* item, gpointer self) {
  for (auto& [rid, node] : static_cast<MenuTable*>(self)->menus_) std::erase(node.widgets, item);
}

}  // namespace orvane::host
