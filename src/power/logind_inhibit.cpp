/*
 * Asks logind over the system bus for a blocking idle and sleep inhibitor and hands its descriptor
 * to the caller. The lock lasts while that descriptor is open, so closing it is the release.
 */
#include "power/logind_inhibit.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

namespace orvane::power {

std::optional<int> inhibit_idle_sleep(const char* why) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GUnixFDList* fds = nullptr;
  GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
      bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
      g_variant_new("(ssss)", "idle:sleep", "Orvane", why, "block"), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
      2000, nullptr, &fds, nullptr, &error);
  g_object_unref(bus);
  std::optional<int> fd;
  if (reply) {
    gint32 index = -1;
    g_variant_get(reply, "(h)", &index);
    // The reply carries only an index into the list; g_unix_fd_list_get returns a duplicate, which
    // stays open after the list is unreferenced below.
    int got = fds ? g_unix_fd_list_get(fds, index, &error) : -1;
    if (got >= 0) fd = got;
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  if (fds) g_object_unref(fds);
  return fd;
}

void release_inhibitor(int fd) { ::close(fd); }

}  // namespace orvane::power
