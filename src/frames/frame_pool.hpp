// Frame buffers used again: a frame given out returns here when its last
// holder lets go, so the next frame of a render lands in memory already
// touched rather than in fresh pages, whose first touch costs more than the copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

class FramePool : public std::enable_shared_from_this<FramePool> {
 public:
  // At most `spares` buffers wait between frames; more are freed.
  static std::shared_ptr<FramePool> make(std::size_t spares = 4);

  // A buffer of `size` bytes, its contents whatever it held last (zeros when new).
  std::shared_ptr<std::vector<std::uint8_t>> take(std::size_t size);
  std::size_t spare_count();

 private:
  explicit FramePool(std::size_t spares) : spares_(spares) {}
  void give_back(std::vector<std::uint8_t>* buffer);

  std::mutex lock_;
  std::size_t spares_;
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> free_;
};

}  // namespace orvane
