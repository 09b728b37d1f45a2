// The query of the browser's return to the loopback sign-in listener.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace orvane::oauth {

struct Params {
  std::optional<std::string> code, state, error;
};

// Values are form-decoded ("+" a space, "%XX" a byte, a stray "%" kept) and
// read as UTF-8 with invalid bytes replaced; keys are compared undecoded.
// "error" and "error_description" both fill `error`, the first one winning.
Params parse_params(std::string_view target);

}  // namespace orvane::oauth
