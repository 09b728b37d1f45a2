// One frame's RGBA bytes (straight alpha, rows top to bottom), copied once and
// shared read-only by every writer of an export.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

using SharedFrame = std::shared_ptr<const std::vector<std::uint8_t>>;

}  // namespace orvane
