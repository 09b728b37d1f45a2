// The loopback listener the browser returns to after a sign-in in the system
// browser: plain HTTP on localhost at the first free port of 8775-8777, one
// background thread per sign-in, which hands over the code (or the error) of
// the one good request exactly once.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace orvane::oauth {

struct Callback {
  std::optional<std::string> code, error;
};

// Called once from the listener thread: the good request's code or error,
// else "Sign-in timed out." or "Sign-in listener stopped: <cause>".
using Done = std::function<void(const Callback&)>;

struct ListenOptions {
  std::array<std::uint16_t, 3> ports{8775, 8776, 8777};
  std::chrono::milliseconds lifetime = std::chrono::seconds(300);
  std::chrono::milliseconds read_timeout = std::chrono::seconds(5);
};

// A request counts only when it carries a code or an error and exactly the
// expected state, so no other local program or web page can end the sign-in.
// The answer is the port listened on.
Result<std::uint16_t> listen(std::string state, Done done, const ListenOptions& options = {});

// The page the browser shows after a good request.
const std::string& signed_in_page();

}  // namespace orvane::oauth
