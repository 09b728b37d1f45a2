// The logind idle/sleep inhibitor over the system bus.
#pragma once
#include <optional>

namespace orvane::power {

// The inhibitor's file descriptor, held open while the machine must stay
// awake; none when there is no system bus or logind refuses.
std::optional<int> inhibit_idle_sleep(const char* why);
void release_inhibitor(int fd);

}  // namespace orvane::power
