/*
 * Keeps secret strings in the desktop keyring through libsecret's blocking calls. Lookup, store
 * and clear pass the same schema and the caller's key as its "key" attribute, so what one stores
 * the others find. An error from libsecret goes through take_message, which turns it into the
 * failure text and frees it.
 */
#include "cloud/secret_service.hpp"

#include <libsecret/secret.h>

#include <string>

namespace orvane::cloud {
namespace {

const SecretSchema* schema() {
  // Static because schema() hands out its address; the null name ends the attribute list.
  static const SecretSchema s = {"app.orvane.Session",
                                 SECRET_SCHEMA_NONE,
                                 {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Takes ownership of the error, so the caller must not touch its pointer afterwards; null gives
// the fallback text.
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "the keyring did not answer";
  g_clear_error(&error);
  return "keyring: " + text;
}

}  // namespace

Result<std::optional<std::string>> keyring_lookup(std::string_view key) {
  const std::string k(key);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
  if (error) {
    if (secret) secret_password_free(secret);
    return fail(take_message(error));
  }
  // Null without an error means that no item has this key.
  if (!secret) return std::optional<std::string>{};
  std::string value(secret);
  secret_password_free(secret);
  return std::optional<std::string>{std::move(value)};
}

Status keyring_store(std::string_view key, std::string_view value) {
  const std::string k(key), v(value);
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Orvane session", v.c_str(), nullptr,
                                           &error, "key", k.c_str(), nullptr);
  if (!ok || error) return fail(take_message(error));
  return {};
}

Status keyring_clear(std::string_view key) {
  const std::string k(key);
  GError* error = nullptr;
  // The returned boolean is false also when there was nothing to remove, so only the error counts
  // as failure.
  secret_password_clear_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
  if (error) return fail(take_message(error));
  return {};
}

}  // namespace orvane::cloud
