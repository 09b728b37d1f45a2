// The logo library: ready credit logos in the hosted backend's public bucket.
// Its address is a setting (the compiled-in bucket, or ORVANE_LOGO_LIBRARY for
// a library served elsewhere); only the manifest and the files it may name are
// fetched from it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::logos {

inline constexpr const char* kLibraryVariable = "ORVANE_LOGO_LIBRARY";
inline constexpr const char* kNotDownloaded = "The logo could not be downloaded. Check the connection and try again.";

// The address the library is read from, ending in "/"; empty when the setting is unusable.
std::string library_base();

// The part of `url` after `base` when it names the manifest or a library file
// ("{folder}/{12 hex}.png"); anything else is refused.
Result<std::string> library_path(std::string_view base, std::string_view url);

// The bytes at `url`, which must lie in the library at `base`.
Result<std::vector<std::uint8_t>> fetch_library_file(const std::string& base, const std::string& url);

}  // namespace orvane::logos
