// Names of an export's deliveries, of the hidden partial outputs written while
// a render runs, and of the set-aside name of a folder being replaced.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::exports {

std::filesystem::path delivery_path(const std::filesystem::path& out_dir, std::string_view basename,
                                    std::string_view format);
// ".stem.partial.ext" beside a file delivery.
std::filesystem::path partial_path(const std::filesystem::path& delivery);
// ".name.partial" beside a folder delivery.
std::filesystem::path partial_dir(const std::filesystem::path& delivery);
// ".name.old-<pid>" beside a folder delivery being replaced.
std::filesystem::path set_aside_path(const std::filesystem::path& delivery);

// True for the formats delivered as a folder of frames.
bool is_folder_format(std::string_view format);

// The delivery of every base name that exists, in the order given. Never fails.
std::vector<std::string> existing_exports(const std::filesystem::path& out_dir,
                                          const std::vector<std::string>& basenames, std::string_view format);

// The default output folder on the desktop, created if missing.
Result<std::string> output_dir();

// A path as UTF-8 text; invalid bytes become U+FFFD.
std::string path_text(const std::filesystem::path& p);
std::string lossy_utf8(std::string_view bytes);

}  // namespace orvane::exports
