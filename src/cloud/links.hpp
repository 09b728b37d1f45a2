// Cloud link files: one JSON file per local production in the data root's
// `cloud` folder, saying which hosted production it is linked to.
#pragma once
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

// Deletes the production's link file; a missing file is success.
Status remove_link(std::string_view project_id);

}  // namespace orvane::cloud
