// The sending side of a writer thread fed frames through a bounded channel:
// writing, finishing, cancelling and joining, with errors that name the writer.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/channel.hpp"
#include "base/result.hpp"
#include "frames/shared_frame.hpp"
#include "base/worker_thread.hpp"

namespace orvane {

class FrameFeed {
 public:
  using Channel = BoundedChannel<SharedFrame>;

  FrameFeed() = default;

  // Runs `body` on a thread named `thread_name` and hangs the channel up when it
  // returns. `writer` names it in errors ("DPX writer": "the DPX writer is closed").
  static Result<FrameFeed> start(const char* thread_name, std::string writer, std::size_t queued,
                                 std::function<Status(Channel&)> body);

  FrameFeed(FrameFeed&&) noexcept = default;
  // Aborts the feed it replaces.
  FrameFeed& operator=(FrameFeed&& other) noexcept;
  ~FrameFeed() { abort(); }

  // Queues one frame, blocking while `queued` wait.
  Status write(SharedFrame frame);
  // Closes the channel and waits: the thread's result.
  Status finish();
  // Drops what is queued and tells the thread to stop after its frame, without waiting.
  void cancel();
  // Cancels and waits, ignoring the result.
  void abort();
  Status join();

 private:
  std::shared_ptr<Channel> channel_;  // absent once closed
  WorkerThread thread_;
  std::string writer_;
};

}  // namespace orvane
