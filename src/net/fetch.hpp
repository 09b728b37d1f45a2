// One HTTP GET through libcurl, shared by every download of the program:
// https only (plain HTTP only to 127.0.0.1, and only where a test allows it),
// redirects kept to the same protocols, cancellable between chunks.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

struct Transport {
  // Lets tests serve from 127.0.0.1 over plain HTTP; nothing shipped sets it.
  bool allow_loopback_http = false;
};

// Whether `url` may be fetched at all under `transport`.
bool allowed(std::string_view url, const Transport& transport);

struct Sink {
  // Once, before the first bytes: the size the server announced, if any.
  std::function<void(std::optional<std::uint64_t>)> started;
  // Each piece of the body in order; false stops the transfer.
  std::function<bool(std::string_view)> data;
};

struct FetchOptions {
  Transport transport;
  long connect_timeout_s = 15;
  long timeout_s = 600;
  const std::atomic<bool>* cancelled = nullptr;  // polled while the transfer runs
};

enum class Outcome { ok, cancelled, refused, failed };

struct Fetched {
  Outcome outcome = Outcome::failed;
  long http = 0;           // the last response status, 0 when none came
  bool transient = false;  // a failure another attempt may get past
  std::string error;       // what went wrong, for internal messages
};

Fetched fetch(const std::string& url, const FetchOptions& options, Sink& sink);

}  // namespace orvane::net
