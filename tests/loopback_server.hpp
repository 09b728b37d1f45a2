// A small HTTP/1.1 server on 127.0.0.1 for the download tests: one answer per
// path, each with its status, body and how its length is told.
#pragma once
#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace orvane::testing {

struct Reply {
  int status = 200;
  std::string body;
  std::optional<std::size_t> length;  // the Content-Length told, when not the body's size
  bool no_length = false;             // tell none; the end of the connection ends the body
  std::chrono::milliseconds pace{0};  // a pause after each 4 KiB sent
};

struct LoopbackServer {
  int fd = -1;
  int port = 0;
  // The answer for paths not in `routes`.
  std::string body;
  int status = 200;
  std::map<std::string, Reply> routes;
  std::atomic<bool> stall{false};  // holds every answer back while set
  std::atomic<int> requests{0};
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit LoopbackServer(std::string content = {}) : body(std::move(content)) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    thread = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop = true;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    thread.join();
  }
  std::string url(const std::string& path = "/ffmpeg.zip") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  void serve() {
    using namespace std::chrono_literals;
    while (!stop) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      ++requests;
      char buf[4096];
      ssize_t n = ::recv(c, buf, sizeof buf, 0);
      std::string request(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
      std::string path;
      if (auto sp = request.find(' '); sp != std::string::npos)
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      while (stall && !stop) std::this_thread::sleep_for(20ms);
      auto it = routes.find(path);
      Reply r = it != routes.end() ? it->second : Reply{status, status == 200 ? body : "", std::nullopt, false, {}};
      std::string head = fmt::format("HTTP/1.1 {} X\r\nConnection: close\r\n", r.status);
      if (!r.no_length) head += fmt::format("Content-Length: {}\r\n", r.length.value_or(r.body.size()));
      head += "\r\n";
      (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
      for (std::size_t at = 0; at < r.body.size() && !stop; at += 4096) {
        std::size_t piece = std::min<std::size_t>(4096, r.body.size() - at);
        if (::send(c, r.body.data() + at, piece, MSG_NOSIGNAL) < 0) break;
        if (r.pace.count() > 0) std::this_thread::sleep_for(r.pace);
      }
      ::close(c);
    }
  }
};

}  // namespace orvane::testing
