/*
 * Counts the holders that need the machine awake and runs one platform activity for all of them.
 * An Awake takes a hold when built and gives it back when destroyed; one mutex guards the count
 * and the activity together.
 */
#include "power/awake.hpp"

#include "power/logind_inhibit.hpp"

namespace orvane::power {

Holds::Holds(ActivityOps ops) : ops_(std::move(ops)) {}

void Holds::take() {
  std::lock_guard lock(mutex_);
  ++count_;
  // A failed begin leaves the count held; the next hold tries again.
  if (!activity_ && ops_.begin) activity_ = ops_.begin();
}

void Holds::release() {
  std::lock_guard lock(mutex_);
  // A release with no holds leaves the count at 0 instead of wrapping round.
  std::uint32_t before = count_;
  if (count_ > 0) --count_;
  // With two holders before is 2 and the activity goes on; at 1 the last one ends it.
  if (before <= 1 && activity_) {
    if (ops_.end) ops_.end(*activity_);
    activity_.reset();
  }
}

std::uint32_t Holds::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

bool Holds::active() const {
  std::lock_guard lock(mutex_);
  return activity_.has_value();
}

Holds& process_holds() {
  static Holds holds({[] { return power::inhibit_idle_sleep("Rendering a credit roll"); },
                      [](int fd) { power::release_inhibitor(fd); }});
  return holds;
}

Awake::Awake(Holds& holds) : holds_(&holds) { holds_->take(); }
Awake::~Awake() {
  if (holds_) holds_->release();
}
// The moved-from object is left with null, so its destructor releases nothing and the hold is
// given back once.
Awake::Awake(Awake&& other) noexcept : holds_(other.holds_) { other.holds_ = nullptr; }

}  // namespace orvane::power
