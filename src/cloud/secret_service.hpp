// The desktop keyring over the Secret Service (libsecret): one schema, whose
// items are told apart by the attribute "key".
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::cloud {

// An error means no keyring answered (no session bus, no service, a locked
// collection that cannot be unlocked here); a missing item is no error.
Result<std::optional<std::string>> keyring_lookup(std::string_view key);
Status keyring_store(std::string_view key, std::string_view value);
Status keyring_clear(std::string_view key);

}  // namespace orvane::cloud
