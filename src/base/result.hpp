// Errors are values: every step that can fail returns its result or one
// human-readable text, which travels unchanged to the web page.
#pragma once
#include <expected>
#include <string>

namespace orvane {

template <class T>
using Result = std::expected<T, std::string>;

using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace orvane
