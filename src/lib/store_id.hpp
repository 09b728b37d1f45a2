// Ids of productions and revisions become file and folder names, so they must
// not be able to leave their folder or cut a path short. "." alone would name
// the folder of all revisions itself.
#pragma once
#include <string_view>

namespace orvane {

inline bool is_store_id(std::string_view id) {
  return !id.empty() && id != "." && id.find('/') == std::string_view::npos && id.find("..") == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

}  // namespace orvane
