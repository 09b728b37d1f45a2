// What a file's first bytes say it is, so that untrusted bytes only ever reach
// the one decoder made for them.
#pragma once
#include <cstdint>
#include <span>

namespace orvane::ocr {

enum class Kind { unknown, pdf, png, jpeg, heif };

Kind sniff(std::span<const std::uint8_t> bytes);

}  // namespace orvane::ocr
