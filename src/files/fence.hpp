// The path fence in front of every user file the web user interface names:
// no hidden component, nothing in the user's Library folder but the cloud
// folders, nothing under the kernel's /proc, /sys and /dev.
#pragma once
#include <filesystem>
#include <string>

#include "base/result.hpp"

namespace orvane::files {

std::string refusal(const std::filesystem::path& path);

// Pure check; touches no file. Reads HOME on every call.
Status fenced(const std::filesystem::path& path);

// The canonical path (links, "." and ".." resolved), fenced.
Result<std::filesystem::path> readable(const std::filesystem::path& path);

// `path` starts with `prefix`, by whole components.
bool starts_with(const std::filesystem::path& path, const std::filesystem::path& prefix);

}  // namespace orvane::files
