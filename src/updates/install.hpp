// Where the program is installed and how a new install folder takes its place:
// unpacked beside it, then the two folders exchanged in one rename, so the old
// install stays whole until the new one is in place.
#pragma once
#include <filesystem>
#include <optional>

#include "base/result.hpp"

namespace orvane::updates {

// The install folder: the nearest folder at or above the executable whose name
// ends in ".app" (exactly, in lower case). None for a program outside one.
std::optional<std::filesystem::path> install_folder(const std::filesystem::path& executable);

// The hidden sibling a new install is unpacked into before the exchange.
std::filesystem::path staging_folder(const std::filesystem::path& install);

// What an install folder must hold to be started.
std::filesystem::path program_in(const std::filesystem::path& install);

// Exchanges `staged` with `install` atomically (both on one device), then
// removes the old install, which is left at `staged`.
Status swap_into_place(const std::filesystem::path& staged, const std::filesystem::path& install);

}  // namespace orvane::updates
