// Unpacks a release archive (tar, optionally compressed) held in memory into a
// new folder. Only plain files, folders and symbolic links are taken; no entry
// may climb out of the folder.
#pragma once
#include <filesystem>
#include <string_view>

#include "base/result.hpp"

namespace orvane::updates {

Status unpack(std::string_view archive, const std::filesystem::path& into);

}  // namespace orvane::updates
