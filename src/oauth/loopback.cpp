#include "oauth/loopback.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <glib.h>

#include "oauth/params.hpp"

namespace orvane::oauth {
namespace {

using Clock = std::chrono::steady_clock;

std::string cause(int err) { return std::error_code(err, std::system_category()).message(); }

// Empties the list as well, so a second call cannot close descriptor numbers the system has since
// given out again.
void close_all(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

// Zeroed storage big enough for either family; `len` receives the size of the address actually
// filled in, which connect and bind need beside it.
sockaddr_storage loopback(int family, std::uint16_t port, socklen_t& len) {
  sockaddr_storage ss{};
  if (family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(port);
    a->sin6_addr = in6addr_loopback;
    len = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(port);
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(sockaddr_in);
  }
  return ss;
}

// True when something accepts connections there within 250 ms.
bool someone_listens(int family, std::uint16_t port) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  socklen_t len = 0;
  sockaddr_storage ss = loopback(family, port, len);
  bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&ss), len) == 0;
  // A non-blocking connect normally reports EINPROGRESS. The socket turning writable only says
  // that the attempt has ended, so SO_ERROR has to tell success from refusal.
  if (!open && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int err = 0;
    socklen_t el = sizeof err;
    open = ::poll(&p, 1, 250) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) == 0 && err == 0;
  }
  ::close(fd);
  return open;
}

// A listening socket, or -1 with errno set.
int bind_listener(int family, std::uint16_t port) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  socklen_t len = 0;
  sockaddr_storage ss = loopback(family, port, len);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd, 8) != 0) {
    // close may overwrite errno, and bind_port reads it to tell a port in use from a system
    // without IPv6.
    int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// The listeners on one port: 127.0.0.1 always, ::1 where the system has it.
std::vector<int> bind_port(std::uint16_t port) {
  // An empty result sends listen() on to the next port. A port where something already answers on
  // either address is given up before binding is tried.
  if (someone_listens(AF_INET6, port) || someone_listens(AF_INET, port)) return {};
  int v4 = bind_listener(AF_INET, port);
  if (v4 < 0) return {};
  int v6 = bind_listener(AF_INET6, port);
  // A port taken on ::1 is rejected as a whole, since a browser that resolves localhost to ::1
  // would reach the other program. Any other IPv6 failure leaves the IPv4 listener to serve alone.
  if (v6 < 0 && errno == EADDRINUSE) {
    ::close(v4);
    return {};
  }
  return v6 < 0 ? std::vector<int>{v4} : std::vector<int>{v4, v6};
}

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that could end the process. Failures are dropped, so a sign-in still
// counts when the browser did not get its page.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The request target of the first line: its second word, "" when missing.
std::string request_target(std::string_view request) {
  std::string_view line = request.substr(0, request.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  auto skip = [&] {
    while (!line.empty() && g_ascii_isspace(line.front())) line.remove_prefix(1);
  };
  auto word = [&] {
    skip();
    std::size_t n = 0;
    while (n < line.size() && !g_ascii_isspace(line[n])) ++n;
    std::string_view w = line.substr(0, n);
    line.remove_prefix(n);
    return w;
  };
  // Drops the method: "GET /?code=a HTTP/1.1" leaves "/?code=a" as the next word. With a single
  // word the target is empty, which parses to no parameters.
  word();
  return std::string(word());
}

// Makes one recv of at most 4096 bytes. A timeout, an error or a closed connection gives an empty
// string, which serve then answers with a 400.
std::string read_request(int fd, std::chrono::milliseconds timeout) {
  int flags = ::fcntl(fd, F_GETFL);
  // The receive timeout only bounds a blocking socket; a non-blocking recv would return at once.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  timeval tv{};
  // 1500 ms becomes 1 s and 500000 µs.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char buf[4096];
  ssize_t n = ::recv(fd, buf, sizeof buf, 0);
  if (n <= 0) return {};
  gchar* valid = g_utf8_make_valid(buf, n);
  std::string text(valid);
  g_free(valid);
  return text;
}

struct Listener {
  std::vector<int> fds;
  std::string state;
  Done done;
  Clock::time_point deadline;
  std::chrono::milliseconds read_timeout;
};

// One accepted connection; true when it was the good request.
bool serve(int fd, const Listener& l) {
  Params p = parse_params(request_target(read_request(fd, l.read_timeout)));
  bool good = (p.code || p.error) && p.state && *p.state == l.state;
  if (!good) {
    write_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ::close(fd);
    return false;
  }
  const std::string& page = signed_in_page();
  write_all(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                    std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
  ::close(fd);
  // The page is sent and the connection closed by now, so a slow callback does not keep the
  // browser waiting.
  l.done({std::move(p.code), std::move(p.error)});
  return true;
}

void run(Listener l) {
  auto finish = [&](Callback c) {
    // The sockets go first, so the port is already released when the callback hears of the
    // failure.
    close_all(l.fds);
    l.done(c);
  };
  std::vector<pollfd> polled;
  for (int fd : l.fds) polled.push_back({fd, POLLIN, 0});
  while (true) {
    if (Clock::now() >= l.deadline) return finish({std::nullopt, "Sign-in timed out."});
    // Waits at most 100 ms, so the deadline is always noticed in time.
    ::poll(polled.data(), polled.size(), 100);
    for (int listener : l.fds) {
      // The result of poll is not needed: the listeners are non-blocking, so one with nothing
      // waiting just reports EAGAIN.
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR || err == ECONNABORTED || err == ECONNRESET) continue;
        return finish({std::nullopt, "Sign-in listener stopped: " + cause(err)});
      }
      if (serve(fd, l)) {
        // serve has already run the callback, so only the sockets are left to close.
        close_all(l.fds);
        return;
      }
    }
  }
}

}  // namespace

const std::string& signed_in_page() {
  static const std::string page =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Orvane</title>"
      "<meta name=\"color-scheme\" content=\"dark\"><style>"
      "body{margin:0;background:#121214;color:#ebebeb;font-family:-apple-system,system-ui,sans-serif;"
      "display:grid;place-items:center;height:100vh}"
      ".box{padding:24px;text-align:center}h1{margin:0 0 8px;font-weight:550}p{margin:0;color:#8a8a90}"
      "</style></head><body><div class=\"box\"><h1>You're signed in.</h1>"
      "<p>Go back to Orvane. You can close this window.</p></div></body></html>\n";
  return page;
}

Result<std::uint16_t> listen(std::string state, Done done, const ListenOptions& options) {
  for (std::uint16_t port : options.ports) {
    std::vector<int> fds = bind_port(port);
    if (fds.empty()) continue;
    for (int fd : fds) {
      // The thread tries its listeners in turn, and a blocking accept on an idle one would hold up
      // the other and the deadline.
      int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        std::string why = cause(errno);
        close_all(fds);
        return fail("oauth listener: " + why);
      }
    }
    // The descriptors are copied rather than moved: if no thread can be started, this function
    // still has them to close.
    Listener l{fds, std::move(state), std::move(done), Clock::now() + options.lifetime, options.read_timeout};
    try {
      std::thread(run, std::move(l)).detach();
    } catch (const std::system_error& e) {
      close_all(fds);
      return fail(std::string("oauth listener: ") + e.what());
    }
    return port;
  }
  return fail("no free OAuth port (8775-8777)");
}

}  // namespace orvane::oauth
