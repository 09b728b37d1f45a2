// A bounded queue from one sender to one writer thread: a full queue holds the
// sender back (back-pressure), and a cancel overtakes everything still queued.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace orvane {

template <class T>
class BoundedChannel {
 public:
  explicit BoundedChannel(std::size_t capacity) : capacity_(capacity) {}

  // Blocks while `capacity` items wait; false once the receiver has gone or the
  // channel was closed or cancelled.
  bool send(T item) {
    std::unique_lock lock(mutex_);
    can_send_.wait(lock, [&] { return queue_.size() < capacity_ || gone_ || closed_ || cancelled_; });
    if (gone_ || closed_ || cancelled_) return false;
    queue_.push_back(std::move(item));
    can_receive_.notify_one();
    return true;
  }

  // No more items: the receiver drains what waits, then sees the end.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    can_receive_.notify_all();
    can_send_.notify_all();
  }

  // The receiver sees cancel on its next receive; queued items are dropped.
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    queue_.clear();
    can_receive_.notify_all();
    can_send_.notify_all();
  }

  // Receiver side: it has stopped; later and blocked sends fail.
  void hang_up() {
    std::lock_guard lock(mutex_);
    gone_ = true;
    queue_.clear();
    can_send_.notify_all();
  }

  enum class Kind { item, cancel, closed };
  struct Got {
    Kind kind;
    std::optional<T> item;
  };

  Got receive() {
    std::unique_lock lock(mutex_);
    can_receive_.wait(lock, [&] { return cancelled_ || closed_ || !queue_.empty(); });
    if (cancelled_) return {Kind::cancel, std::nullopt};
    if (queue_.empty()) return {Kind::closed, std::nullopt};
    Got got{Kind::item, std::move(queue_.front())};
    queue_.pop_front();
    can_send_.notify_one();
    return got;
  }

 private:
  std::mutex mutex_;
  std::condition_variable can_send_, can_receive_;
  std::deque<T> queue_;
  std::size_t capacity_;
  bool closed_ = false, cancelled_ = false, gone_ = false;
};

}  // namespace orvane
