/*
 * Moves one file to the trash with a blocking GIO call and copies the GError's message out before
 * the error is freed.
 */
#include "projects/gio_trash.hpp"

#include <gio/gio.h>

#include <string>

namespace orvane::projects {

Status move_to_trash(const std::filesystem::path& file) {
  GFile* f = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  bool moved = g_file_trash(f, nullptr, &error);
  g_object_unref(f);
  if (moved) return {};
  std::string why = error ? error->message : "the file could not be moved to the trash";
  if (error) g_error_free(error);
  return fail(why);
}

}  // namespace orvane::projects
