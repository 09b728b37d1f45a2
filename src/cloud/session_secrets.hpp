// The signed-in session as the web user interface's client library stores it:
// in the desktop keyring where one answers, else in memory for this run only
// (the user stays signed in until quitting), never in a file.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

struct SecretRead {
  std::optional<std::string> value;
  bool persistent = false;  // true when the keyring answered
};

// A key is refused when empty; everything else falls back rather than fails.
Result<SecretRead> secret_read(std::string_view key);
// A null value removes the key; the answer says whether it was kept in the keyring.
Result<bool> secret_write(std::string_view key, const std::optional<std::string>& value);

}  // namespace orvane::cloud
