// A signing key pair made by the test, in the text form the updater reads, and
// signatures made with it.
#pragma once
#include <openssl/evp.h>

#include <array>
#include <string>

namespace orvane::testing {

// EVP_EncodeBlock writes four characters for each group of three bytes, padding the last, and then
// a terminating zero, which lands in the slot the string keeps after its end. The 42 bytes of a
// key line give 4 * 14 = 56 characters.
inline std::string b64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct SigningKey {
  EVP_PKEY* key = nullptr;
  // Shared by each key made here, so a signature from a second key carries the expected id and has
  // to be caught by the signature check itself.
  std::string id = std::string("\x20\x7c\x40\xa9\x6a\x84\xd6\xf6", 8);

  SigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~SigningKey() { EVP_PKEY_free(key); }
  // The destructor frees the key, so a copy would free it twice.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // The configuration's form: base64 of a comment line and the tagged key line.
  std::string public_text() const {
    std::array<unsigned char, 32> pk{};
    std::size_t len = pk.size();
    EVP_PKEY_get_raw_public_key(key, pk.data(), &len);
    std::string line = "Ed" + id + std::string(reinterpret_cast<char*>(pk.data()), len);
    return b64("untrusted comment: test update key\n" + b64(line) + "\n");
  }

  // A given key_id replaces the id in the line while the signature itself stays valid. The digest
  // is null because Ed25519 takes the whole message in one call.
  std::string sign(const std::string& bytes, const std::string& key_id = {}) const {
    std::array<unsigned char, 64> sig{};
    std::size_t len = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    EVP_DigestSign(ctx, sig.data(), &len, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EVP_MD_CTX_free(ctx);
    std::string line = "Ed" + (key_id.empty() ? id : key_id) + std::string(reinterpret_cast<char*>(sig.data()), len);
    return b64("untrusted comment: signature of the release\n" + b64(line) + "\n");
  }
};

}  // namespace orvane::testing
