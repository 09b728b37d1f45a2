// The picture store: each picture's bytes once, in one folder, under the name
// "<sha-256 hex>.<ext>". A stored file never changes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::assets {

// The store folder, not created; "no HOME" when there is no home to put it in.
Result<std::filesystem::path> assets_root();

// Lower-case hex SHA-256 of the bytes.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

// "asset: no extension" / "asset: bad name <name>" for anything but 64
// lower-case hex digits, "." and png, jpg, jpeg, gif or webp.
Status check_name(std::string_view name);

// Stores the bytes under their digest and the lower-cased extension; answers
// the name. Bytes already stored are not written again.
Result<std::string> put(std::span<const std::uint8_t> bytes, std::string_view ext);
Result<std::vector<std::uint8_t>> read(std::string_view name);
Result<std::string> path_of(std::string_view name);
// The names that fail the check or are not stored, in their order.
Result<std::vector<std::string>> missing(const std::vector<std::string>& names);

}  // namespace orvane::assets
