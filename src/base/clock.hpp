// The wall clock as the stores stamp files with it, replaceable in tests.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

namespace orvane {

// Milliseconds since the Unix epoch; 0 while the clock stands before it.
using Clock = std::function<std::uint64_t()>;

inline std::uint64_t now_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

}  // namespace orvane
