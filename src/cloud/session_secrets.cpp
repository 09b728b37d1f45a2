#include "cloud/session_secrets.hpp"

#include <map>
#include <mutex>

#include "cloud/secret_service.hpp"

namespace orvane::cloud {
namespace {

// Once the keyring has failed this run, everything stays in memory, so a
// session written there is not shadowed by an older one the keyring may still
// hold when it answers again.
struct Secrets {
  std::mutex lock;
  bool keyring_failed = false;
  std::map<std::string, std::string, std::less<>> memory;
};

Secrets& secrets() {
  static Secrets s;
  return s;
}

Status check_key(std::string_view key) {
  if (key.empty()) return fail("invalid secret key");
  return {};
}

}  // namespace

Result<SecretRead> secret_read(std::string_view key) {
  if (auto ok = check_key(key); !ok) return fail(ok.error());
  Secrets& s = secrets();
  std::lock_guard guard(s.lock);
  if (!s.keyring_failed) {
    auto found = keyring_lookup(key);
    if (found) return SecretRead{std::move(*found), true};
    s.keyring_failed = true;
  }
  auto it = s.memory.find(key);
  return SecretRead{it == s.memory.end() ? std::nullopt : std::optional(it->second), false};
}

Result<bool> secret_write(std::string_view key, const std::optional<std::string>& value) {
  if (auto ok = check_key(key); !ok) return fail(ok.error());
  Secrets& s = secrets();
  std::lock_guard guard(s.lock);
  if (!s.keyring_failed) {
    Status kept = value ? keyring_store(key, *value) : keyring_clear(key);
    if (kept) return true;
    s.keyring_failed = true;
  }
  if (value)
    s.memory.insert_or_assign(std::string(key), *value);
  else if (auto it = s.memory.find(key); it != s.memory.end())
    s.memory.erase(it);
  return false;
}

}  // namespace orvane::cloud
