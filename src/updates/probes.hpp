// Probes the updater asks before it offers an update: which system this is,
// and whether an update can be swapped into place.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace orvane::updates {

// The PRETTY_NAME of the os-release file, trimmed, when 1 to 31 bytes long;
// otherwise none. Never an error.
std::optional<std::string> system_name(const std::filesystem::path& os_release = "/etc/os-release");

// True outside an install folder, or when it or its parent cannot be examined;
// else whether a new install can be unpacked beside it and swapped in: the
// parent is writable and on the install's device.
bool update_installable(const std::filesystem::path& exe);
bool update_installable();

}  // namespace orvane::updates
