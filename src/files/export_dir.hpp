// The check of a render folder and base name before an export writes there.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::files {

// The resolved folder (which may not exist yet), or the refusal text. Folders
// under one of `roots` are accepted without the path fence.
Result<std::filesystem::path> export_dir(const std::filesystem::path& dir, std::string_view name,
                                         const std::vector<std::filesystem::path>& roots);

}  // namespace orvane::files
