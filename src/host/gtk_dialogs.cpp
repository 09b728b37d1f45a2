/*
 * Shows native file choosers and message boxes, opens links, and shows files in the file manager.
 * The two dialog functions return as soon as the dialog is up: each moves its answer callback into
 * a heap-allocated job and connects that to the "response" signal, whose handler answers and then
 * deletes the job. Showing files follows the same pattern over D-Bus, and falls back to opening
 * the containing folder when there is no bus or the call fails. The dialogs are GTK objects, so
 * these functions belong on the main thread.
 */
#include "host/gtk_dialogs.hpp"

#include <fmt/format.h>

#include <cctype>
#include <filesystem>

namespace orvane::host {
namespace {

using commands::json;

// Lives from the moment a dialog is shown until its response handler has answered; that handler is
// the one place that deletes it.
struct DialogJob {
  commands::Answer answer;
  bool multiple;
};

// Keeps its own copy of the first path, because the caller's list may be gone by the time the
// D-Bus reply arrives and the folder has to be opened instead.
struct RevealJob {
  commands::Answer answer;
  std::string first;
};

// Every letter matched in either case, so "orvane" also finds "X.ORVANE".
std::string any_case_pattern(const std::string& ext) {
  // For example "c3d" becomes "*.[cC]3[dD]". A glob sign is bracketed as well, "a*" giving
  // "*.[aA][*]", so it matches itself instead of any text. The unsigned char casts matter because
  // the ctype functions are undefined for negative values, which plain char can hold.
  std::string p = "*.";
  for (char ch : ext) {
    if (std::isalpha(static_cast<unsigned char>(ch))) {
      p += '[';
      p += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      p += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      p += ']';
    } else if (ch == '*' || ch == '?' || ch == '[') {
      p += '[';
      p += ch;
      p += ']';
    } else {
      p += ch;
    }
  }
  return p;
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  // The reply has three shapes: null when the user cancels, an array of paths when several may be
  // chosen, and otherwise a single path string.
  json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    json list = json::array();
    for (GSList* f = files; f; f = f->next) {
      list.push_back(static_cast<char*>(f->data));
      // The list owns its strings, and g_slist_free releases only the nodes, so each name is freed
      // here once the JSON list has its copy.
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
  // A native dialog is not a widget and has no parent to own it; this drops the reference taken
  // when show_file_dialog created it.
  g_object_unref(dialog);
}

void on_message_response(GtkDialog* dialog, gint, gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  // The response code is ignored: pressing OK and closing the box both end in a null reply.
  job->answer(commands::json_reply(nullptr));
  delete job;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Opens a directory itself, or the parent of anything else: "/a/b.txt" opens "/a". The path is
// made absolute first because g_filename_to_uri refuses relative ones.
Status open_folder_of(const std::string& path) {
  std::filesystem::path p = std::filesystem::absolute(path);
  std::filesystem::path folder = std::filesystem::is_directory(p) ? p : p.parent_path();
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return fail(fmt::format("reveal {}: not a path", path));
  GError* err = nullptr;
  bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &err);
  g_free(uri);
  if (!ok) {
    // The text is copied before the error that owns it is freed.
    std::string why = err ? err->message : "no file manager";
    if (err) g_error_free(err);
    return fail(fmt::format("reveal {}: {}", path, why));
  }
  return {};
}

// A reply, whatever it contains, counts as success. An error, such as no file manager on the bus
// or the timeout running out, leads to opening the first path's folder, and only if that fails too
// does the caller get a failure.
void on_reveal_done(GObject* source, GAsyncResult* res, gpointer data) {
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

}  // namespace

void show_file_dialog(GtkWindow* parent, FileDialog d, commands::Answer answer) {
  // Save wins over directory when both are set.
  GtkFileChooserAction action = d.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : d.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(d.title.empty() ? nullptr : d.title.c_str(), parent,
                                                             action, d.save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, d.multiple);
  if (d.save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // The starting place depends on the mode. Saving with "out.txt" only suggests the name; saving
  // with "/a/out.txt" also starts in "/a". Opening with "/a/out.txt" starts in "/a", while an
  // existing directory is entered itself.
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
    // The chooser takes over the filter's floating reference, so there is nothing to unref here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* job = new DialogJob{std::move(answer), d.multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_file_response), job);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void show_message_dialog(GtkWindow* parent, MessageDialog d, commands::Answer answer) {
  GtkMessageType type = d.kind == "error"     ? GTK_MESSAGE_ERROR
                        : d.kind == "warning" ? GTK_MESSAGE_WARNING
                                              : GTK_MESSAGE_INFO;
  // Text goes through "%s" because these GTK calls take printf formats, and a percent sign in a
  // message would otherwise be read as a directive. Without a title the message becomes the main
  // line; with one it moves to the secondary text.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             d.title.empty() ? d.message.c_str() : d.title.c_str());
  if (!d.title.empty()) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", d.message.c_str());
  if (!d.detail.empty()) {
    // The plain words stay in front; the cause is there for whoever asks.
    GtkWidget* details = gtk_expander_new("Details");
    GtkWidget* text = gtk_label_new(d.detail.c_str());
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_xalign(GTK_LABEL(text), 0);
    gtk_container_add(GTK_CONTAINER(details), text);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), details, FALSE, FALSE,
                     0);
    // gtk_widget_show on the dialog does not reach widgets added by hand, so the expander and its
    // label are shown here. The expander still starts folded.
    gtk_widget_show_all(details);
  }
  gtk_window_set_title(GTK_WINDOW(dialog), d.title.c_str());

  auto* job = new DialogJob{std::move(answer), false};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), job);
  gtk_widget_show(dialog);
}

Status open_link(const std::string& url) {
  GError* err = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &err)) {
    std::string why = err ? err->message : "no application";
    if (err) g_error_free(err);
    return fail(fmt::format("open {}: {}", url, why));
  }
  return {};
}

// Needs at least one path, since the first is the fallback. Every path is converted before
// anything is sent, so one that cannot become a URI fails the whole request with nothing shown.
void reveal_paths(const std::vector<std::string>& paths, commands::Answer answer) {
  std::vector<std::string> uris;
  for (const auto& p : paths) {
    gchar* uri = g_filename_to_uri(std::filesystem::absolute(p).c_str(), nullptr, nullptr);
    if (!uri) return answer(fail(fmt::format("reveal {}: not a path", p)));
    uris.emplace_back(uri);
    g_free(uri);
  }
  // Without a session bus the call cannot be made; opening the folder serves.
  GDBusConnection* bus =
      g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
  if (!bus) {
    Status s = open_folder_of(paths.front());
    return answer(s ? commands::json_reply(nullptr) : Result<commands::Reply>(fail(s.error())));
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
  auto* job = new RevealJob{std::move(answer), paths.front()};
  // The tuple holds the array of URIs and an empty startup id, and g_variant_new consumes the
  // builder. The call waits at most 5000 ms for a reply, then on_reveal_done takes over and owns
  // the job.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_reveal_done, job);
  // The pending call holds its own reference to the connection, so this one can go now.
  g_object_unref(bus);
}

}  // namespace orvane::host
