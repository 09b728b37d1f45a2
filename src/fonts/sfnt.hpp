// Cutting one face out of a font collection (TrueType/OpenType 'ttcf') into a
// font file of its own, so a reader that takes face 0 of a file sees it.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.hpp"

namespace orvane::fonts {

bool is_collection(std::span<const std::uint8_t> bytes);

// The face at `index` as a standalone sfnt: its table directory and the tables
// it names, each copied and 4-byte aligned.
Result<std::vector<std::uint8_t>> face_from_collection(std::span<const std::uint8_t> bytes, std::uint32_t index);

}  // namespace orvane::fonts
