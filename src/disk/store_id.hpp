// Ids of productions and revisions become file and folder names, so they must
// not be able to leave their folder or cut a path short. "." alone would name
// the folder of all revisions itself.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane {

inline bool is_store_id(std::string_view id) {
  return !id.empty() && id != "." && id.find('/') == std::string_view::npos &&
         id.find("..") == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

// The file `<id><ext>` in the folder `dir()` gives. The id is tested before
// the folder is made, and refused with `refusal`.
template <class Dir>
Result<std::filesystem::path> store_file(std::string_view id, std::string_view refusal, Dir&& dir,
                                         std::string_view ext) {
  if (!is_store_id(id)) return fail(std::string(refusal));
  Result<std::filesystem::path> folder = dir();
  if (!folder) return folder;
  return *folder / (std::string(id) + std::string(ext));
}

}  // namespace orvane
