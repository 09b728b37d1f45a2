// Dialogs and hand-offs to the desktop over GTK 3 and GIO: file choosers,
// message boxes, opening a link, and showing files in the file manager.
// Each answers once, when the user has chosen or the desktop has replied.
#pragma once
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "host/shell_ops.hpp"

namespace orvane::host {

// `parent` may be null: the dialog then stands alone.
void show_file_dialog(GtkWindow* parent, FileDialog d, commands::Answer answer);
void show_message_dialog(GtkWindow* parent, MessageDialog d, commands::Answer answer);

Status open_link(const std::string& url);
void reveal_paths(const std::vector<std::string>& paths, commands::Answer answer);

}  // namespace orvane::host
