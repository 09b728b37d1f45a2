/*
 * Hands frames to a worker thread through a channel that both sides own, so the thread can go on
 * using it after the feed lets go. A null channel_ marks the feed as closed to writing, while
 * thread_ still holds the result to join. finish closes and waits, cancel only signals, and abort
 * does both.
 */
#include "frames/frame_feed.hpp"

namespace orvane {

Result<FrameFeed> FrameFeed::start(const char* thread_name, std::string writer, std::size_t queued,
                                   std::function<Status(Channel&)> body) {
  FrameFeed f;
  f.writer_ = std::move(writer);
  f.channel_ = std::make_shared<Channel>(queued);
  auto thread = WorkerThread::start(thread_name, [body = std::move(body), channel = f.channel_]() -> Status {
    auto s = body(*channel);
    channel->hang_up();
    return s;
  });
  if (!thread) return fail("could not start the " + f.writer_ + ": " + thread.error());
  f.thread_ = std::move(*thread);
  return f;
}

FrameFeed& FrameFeed::operator=(FrameFeed&& other) noexcept {
  if (this != &other) {
    // The old thread must be stopped and joined before its members are overwritten.
    abort();
    channel_ = std::move(other.channel_);
    thread_ = std::move(other.thread_);
    writer_ = std::move(other.writer_);
  }
  return *this;
}

Status FrameFeed::write(SharedFrame frame) {
  if (!channel_) return fail("the " + writer_ + " is closed");
  if (channel_->send(std::move(frame))) return {};
  channel_.reset();
  auto s = join();
  // The thread's own error explains the failure better, so it goes before the general message.
  if (!s) return s;
  return fail("the " + writer_ + " stopped");
}

Status FrameFeed::finish() {
  if (channel_) {
    channel_->close();
    channel_.reset();
  }
  return join();
}

void FrameFeed::cancel() {
  if (channel_) {
    channel_->cancel();
    channel_->close();
    channel_.reset();
  }
}

void FrameFeed::abort() {
  cancel();
  (void)join();
}

Status FrameFeed::join() { return thread_.join("the " + writer_ + " panicked"); }

}  // namespace orvane
