// The release feed: which release it offers for this platform, and whether
// that release is newer than the one running. Also the signature over a
// release's bytes, checked against the compiled-in public key.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace orvane::updates {

// The feed's key for the builds this program can run.
inline constexpr std::string_view kPlatform = "linux-x86_64";

struct Release {
  std::string version;
  std::string url;        // the archive of the new install folder
  std::string signature;  // base64 of the two-line signature text
};

// Reads the feed ({"version", "downloads": {platform: {"url", "signature"}}}).
// None when it offers nothing newer than `running`, or nothing for `platform`.
Result<std::optional<Release>> newer_release(std::string_view feed, std::string_view running,
                                             std::string_view platform = kPlatform);

// True when `candidate` is a strictly later major.minor.patch than `running`.
Result<bool> is_newer(std::string_view candidate, std::string_view running);

struct PublicKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

// Both the key and a signature are base64 of two lines: a comment, then base64
// of the tag "Ed", an 8-byte key id and the key (32 bytes) or signature (64).
Result<PublicKey> parse_public_key(std::string_view text);

// Whether `signature` is the key's Ed25519 signature of exactly `bytes`.
Status verify_signature(std::string_view bytes, std::string_view signature, const PublicKey& key);

}  // namespace orvane::updates
