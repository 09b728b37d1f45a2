/*
 * Lends byte buffers whose shared_ptr deleter brings them back to the pool. The deleter holds the
 * pool weakly, so a buffer on loan does not keep it alive.
 */
#include "frames/frame_pool.hpp"

namespace orvane {

std::shared_ptr<FramePool> FramePool::make(std::size_t spares) {
  return std::shared_ptr<FramePool>(new FramePool(spares));
}

std::shared_ptr<std::vector<std::uint8_t>> FramePool::take(std::size_t size) {
  std::unique_ptr<std::vector<std::uint8_t>> buffer;
  {
    std::lock_guard guard(lock_);
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      // Only an exact size is reused; spares of another size stay in the list.
      if ((*it)->size() == size) {
        buffer = std::move(*it);
        free_.erase(it);
        break;
      }
    }
  }
  if (!buffer) buffer = std::make_unique<std::vector<std::uint8_t>>(size);
  // A buffer outliving its pool is simply freed.
  std::weak_ptr<FramePool> home = weak_from_this();
  return {buffer.release(), [home](std::vector<std::uint8_t>* b) {
            if (auto pool = home.lock())
              pool->give_back(b);
            else
              delete b;
          }};
}

void FramePool::give_back(std::vector<std::uint8_t>* buffer) {
  // Declared before the guard, so it is destroyed after it: a surplus buffer is freed once the
  // lock is released.
  std::unique_ptr<std::vector<std::uint8_t>> owned(buffer);
  std::lock_guard guard(lock_);
  if (free_.size() < spares_) free_.push_back(std::move(owned));
}

std::size_t FramePool::spare_count() {
  std::lock_guard guard(lock_);
  return free_.size();
}

}  // namespace orvane
