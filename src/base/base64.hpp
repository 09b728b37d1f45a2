// Standard base64 with padding, decoded strictly: a text that would not come
// back unchanged from encoding its bytes is refused.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace orvane::base64 {

Result<std::vector<std::uint8_t>> decode(std::string_view text);

std::string encode(std::span<const std::uint8_t> bytes);

}  // namespace orvane::base64
