#include "splash/splash.hpp"

namespace orvane::splash {

void loaded(Splash& splash) {
  std::lock_guard lock(splash.mutex);
  if (!splash.loaded_at) splash.loaded_at = std::chrono::steady_clock::now();
}

bool finish(Splash& splash) {
  bool expected = false;
  return splash.handover_started.compare_exchange_strong(expected, true);
}

}  // namespace orvane::splash
