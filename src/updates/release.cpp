/*
 * Reads the release feed and checks Ed25519 signatures; the two jobs share no state. newer_release
 * compares versions through is_newer before it looks for the platform's download. parse_public_key
 * and verify_signature both unwrap their text with tagged_line, which checks the length, so they
 * can read from fixed offsets: the id at 2, the body at 10.
 */
#include "updates/release.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "config/app_config.hpp"
#include "base/base64.hpp"

namespace orvane::updates {
namespace {

constexpr const char* kBadSignature = "The update's signature does not match, so it was not installed.";

// The second line of the decoded two-line text, decoded again: tag, id, payload.
Result<std::vector<std::uint8_t>> tagged_line(std::string_view text, std::size_t payload, std::string_view what) {
  auto outer = base64::decode(text);
  if (!outer) return fail(fmt::format("{}: not base64", what));
  std::string lines(outer->begin(), outer->end());
  auto first = lines.find('\n');
  if (first == std::string::npos) return fail(fmt::format("{}: no key line", what));
  std::string second = lines.substr(first + 1);
  while (!second.empty() && (second.back() == '\n' || second.back() == '\r')) second.pop_back();
  // Trailing line ends are already stripped, so a newline left here means a third line.
  if (second.find('\n') != std::string::npos) return fail(fmt::format("{}: more than two lines", what));
  auto inner = base64::decode(second);
  if (!inner) return fail(fmt::format("{}: the key line is not base64", what));
  // The length, 42 bytes for a key and 74 for a signature, is tested first, so the two tag bytes
  // can be read.
  if (inner->size() != 2 + 8 + payload || (*inner)[0] != 'E' || (*inner)[1] != 'd') {
    return fail(fmt::format("{}: not an Ed25519 {}", what, payload == 32 ? "key" : "signature"));
  }
  return inner;
}

}  // namespace

Result<bool> is_newer(std::string_view candidate, std::string_view running) {
  auto a = config::parse_semver(candidate);
  if (!a) return fail("check for updates: the release feed names no valid version");
  auto b = config::parse_semver(running);
  if (!b) return fail("check for updates: the running version is not valid");
  // Compared number by number, so 1.10.0 is later than 1.9.9; equal versions are not newer.
  return std::tie(a->major, a->minor, a->patch) > std::tie(b->major, b->minor, b->patch);
}

Result<std::optional<Release>> newer_release(std::string_view feed, std::string_view running,
                                             std::string_view platform) {
  auto doc = nlohmann::json::parse(feed, nullptr, false);
  auto bad = [] { return fail("check for updates: the release feed is not readable"); };
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("version") || !doc["version"].is_string()) return bad();
  std::string version = doc["version"].get<std::string>();
  auto newer = is_newer(version, running);
  if (!newer) return fail(newer.error());
  // Returns before downloads is looked at, so a feed for the running version may lack it. A newer
  // release without this platform is likewise nothing to offer, not an error.
  if (!*newer) return std::optional<Release>();
  auto downloads = doc.find("downloads");
  if (downloads == doc.end() || !downloads->is_object()) return bad();
  auto entry = downloads->find(std::string(platform));
  if (entry == downloads->end()) return std::optional<Release>();
  if (!entry->is_object() || !entry->contains("url") || !(*entry)["url"].is_string() || !entry->contains("signature") ||
      !(*entry)["signature"].is_string()) {
    return bad();
  }
  return std::optional<Release>(
      Release{version, (*entry)["url"].get<std::string>(), (*entry)["signature"].get<std::string>()});
}

Result<PublicKey> parse_public_key(std::string_view text) {
  auto line = tagged_line(text, 32, "update key");
  if (!line) return fail(line.error());
  PublicKey k;
  std::copy_n(line->begin() + 2, 8, k.id.begin());
  std::copy_n(line->begin() + 10, 32, k.key.begin());
  return k;
}

Status verify_signature(std::string_view bytes, std::string_view signature, const PublicKey& key) {
  auto line = tagged_line(signature, 64, "update signature");
  if (!line) return fail(kBadSignature);
  // The id only tells which key was meant; the proof is the check below. A malformed signature,
  // another key's and a failed check all give the same message.
  if (!std::equal(key.id.begin(), key.id.end(), line->begin() + 2)) return fail(kBadSignature);
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.key.data(), key.key.size());
  if (!pkey) return fail("verify update: the public key is not usable");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 hashes the message itself, so no digest is named and the bytes go in with one call.
  // Errors can be negative, hence the tests for 1. Gathering the outcome in ok lets both frees run
  // on success and failure; they accept null.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, line->data() + 10, 64, reinterpret_cast<const unsigned char*>(bytes.data()),
                             bytes.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  if (!ok) return fail(kBadSignature);
  return {};
}

}  // namespace orvane::updates
