// The style template store: one pretty-printed JSON file per saved look in the
// data root's `styles` folder, named by its id. The templates themselves are the
// web side's; here they are only checked to be objects with styles.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/result.hpp"

namespace orvane::styles {

// The folder, created with its parents when missing.
Result<std::filesystem::path> styles_dir();
// Refuses ids that could leave the folder or cut the name short ("invalid style id").
Result<std::filesystem::path> style_path(std::string_view id);

// Stamps `updatedAt` and `id`; returns the stamp.
Result<std::uint64_t> save_style_template(std::string_view id, std::string_view json_text, const Clock& clock = now_ms);
// The stored texts, newest first; files that are not templates are left out.
Result<std::vector<std::string>> list_style_templates();
// A template that is not there counts as deleted.
Status delete_style_template(std::string_view id);

}  // namespace orvane::styles
