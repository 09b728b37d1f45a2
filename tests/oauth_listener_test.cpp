// The sign-in's loopback listener, driven by real connections. The tests pass
// ports the system chose, so they never hold 8775-8777 from a sign-in that
// runs beside them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "oauth/loopback.hpp"
#include "oauth/params.hpp"

using namespace orvane;
using namespace std::chrono_literals;

namespace {

// Talks to the sign-in listener over raw sockets on the loopback address and checks which request
// ends a sign-in, what the browser is answered and when the port is given up. A listener test
// picks three ports, starts listen with the expected state and a callback from Events, sends its
// request lines and waits until the callback has been recorded. The callback runs while the test
// goes on, so Events guards its list with a mutex, and the tests read the list only after wait_for
// has returned. One table test feeds query strings straight to the parser.
sockaddr_in loopback_at(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// Returns a listening socket that the caller must close, or -1 when the port cannot be had. Port 0
// lets the system choose, and port_of then tells which port it was.
int listening_socket(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_at(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::uint16_t port_of(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Three ports free a moment ago, in the listener's order.
oauth::ListenOptions free_ports() {
  oauth::ListenOptions o;
  int fds[3];
  for (int i = 0; i < 3; ++i) {
    // The three sockets stay open until the loop is through, since a closed port could be handed
    // out a second time.
    fds[i] = listening_socket(0);
    o.ports[static_cast<std::size_t>(i)] = port_of(fds[i]);
  }
  for (int fd : fds) ::close(fd);
  return o;
}

int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_at(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads until the other side closes, then closes fd itself, so the caller must not use it again.
// It would block on a server that kept the connection open after its answer.
std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

// The whole answer to one request line.
std::string request(std::uint16_t port, const std::string& line) {
  int fd = connect_to(port);
  if (fd < 0) return "no connection";
  std::string req = line + "\r\nHost: localhost\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  return read_all(fd);
}

// Without a line break find returns npos and substr gives the whole text, so "no connection" shows
// up unchanged in a failed comparison.
std::string status_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

// What the listener handed over, waited for with a bound.
struct Events {
  std::mutex m;
  std::condition_variable cv;
  std::vector<oauth::Callback> seen;

  // The callback keeps a pointer to this object, so the Events must outlive the listener that
  // holds it.
  oauth::Done sink() {
    return [this](const oauth::Callback& c) {
      std::lock_guard l(m);
      seen.push_back(c);
      cv.notify_all();
    };
  }
  bool wait_for(std::size_t n, std::chrono::milliseconds bound = 10s) {
    std::unique_lock l(m);
    // The predicate is checked before waiting too, so a callback that came earlier is not missed.
    return cv.wait_for(l, bound, [&] { return seen.size() >= n; });
  }
  std::size_t count() {
    std::lock_guard l(m);
    return seen.size();
  }
};

// The listener has closed its port once nothing accepts there.
bool closed_soon(std::uint16_t port) {
  // The callback may come before the port closes, hence the polling: up to 100 tries 20 ms apart,
  // about two seconds.
  for (int i = 0; i < 100; ++i) {
    int fd = connect_to(port);
    if (fd < 0) return true;
    ::close(fd);
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

const std::string kState = "5b0f6a62-2f1e-4c55-9b7e-1a1c0a7f3e10";

}  // namespace

TEST(OAuthParams, DecodesTheQueryAsTheBrowserSendsIt) {
  struct Case {
    const char* target;
    // nullopt means the parameter was absent, which is not the same as empty: "state=" gives an
    // empty string.
    std::optional<std::string> code, state, error;
  };
  // %2B is a plus while a bare plus is a space, so a%2Bb+c becomes "a+b c". Broken escapes such as
  // %zz stay as written, and a byte that is not UTF-8 becomes U+FFFD. A repeated code takes the
  // last value, but of error and error_description the first one counts.
  const Case cases[] = {
      {"/?code=a%2Bb+c&state=S", "a+b c", "S", std::nullopt},
      {"/?error=access_denied&error_description=x", std::nullopt, std::nullopt, "access_denied"},
      {"/?error_description=first&error=second", std::nullopt, std::nullopt, "first"},
      {"/?code=100%zz&state=%4", "100%zz", "%4", std::nullopt},
      {"/?code=%e2%82%ac%ff", "\u20ac\ufffd", std::nullopt, std::nullopt},
      {"/?code=1&code=2&Code=3&novalue&=x&state=", "2", "", std::nullopt},
      {"/favicon.ico", std::nullopt, std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"/?code%3D=1", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = oauth::parse_params(c.target);
    EXPECT_EQ(p.code, c.code) << c.target;
    EXPECT_EQ(p.state, c.state) << c.target;
    EXPECT_EQ(p.error, c.error) << c.target;
  }
}

TEST(OAuthListener, OnlyTheRequestWithTheStateEndsTheSignIn) {
  Events events;
  auto options = free_ports();
  auto port = oauth::listen(kState, events.sink(), options);
  ASSERT_TRUE(port) << port.error();
  EXPECT_EQ(*port, options.ports[0]);

  const std::string bad[] = {
      "GET /favicon.ico HTTP/1.1",
      "GET /?code=abc HTTP/1.1",                        // no state
      "GET /?code=abc&state=" + kState + "x HTTP/1.1",  // another state
      "GET /?state=" + kState + " HTTP/1.1",            // neither code nor error
      "GET /?code=abc&state=" + kState.substr(0, 8) + " HTTP/1.1",
  };
  // The listener has to survive every one of these, because the next round connects to the same
  // port.
  for (const auto& line : bad) {
    EXPECT_EQ(request(*port, line), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << line;
  }
  EXPECT_EQ(events.count(), 0u);

  std::string good = request(*port, "GET /?code=a%2Bb+c&state=" + kState + " HTTP/1.1");
  EXPECT_EQ(status_of(good), "HTTP/1.1 200 OK");
  const std::string& page = oauth::signed_in_page();
  EXPECT_NE(good.find("Content-Length: " + std::to_string(page.size()) + "\r\n"), std::string::npos);
  // The blank line directly before the page shows that the body is the page and nothing else.
  EXPECT_TRUE(good.ends_with("\r\n\r\n" + page));
  EXPECT_NE(page.find("You're signed in."), std::string::npos);

  ASSERT_TRUE(events.wait_for(1));
  EXPECT_EQ(events.seen[0].code, "a+b c");
  EXPECT_EQ(events.seen[0].error, std::nullopt);
  EXPECT_TRUE(closed_soon(*port));
  // Read once the port has closed, so a second callback that had arrived by then would be counted.
  EXPECT_EQ(events.count(), 1u);
}

TEST(OAuthListener, AnErrorFromTheBrowserEndsItWithoutACode) {
  Events events;
  auto port = oauth::listen(kState, events.sink(), free_ports());
  ASSERT_TRUE(port) << port.error();
  // An error needs the right state as much as a code does, and the browser gets the same 200.
  EXPECT_EQ(status_of(request(*port, "GET /?error=access_denied&error_description=x&state=" + kState + " HTTP/1.1")),
            "HTTP/1.1 200 OK");
  ASSERT_TRUE(events.wait_for(1));
  EXPECT_EQ(events.seen[0].code, std::nullopt);
  EXPECT_EQ(events.seen[0].error, "access_denied");
}

TEST(OAuthListener, TakesTheNextPortWhileOneIsHeldAndTheSameOneInTurn) {
  auto options = free_ports();
  // Another program on the first port.
  int other = listening_socket(options.ports[0]);
  ASSERT_GE(other, 0);
  Events a;
  auto first = oauth::listen(kState, a.sink(), options);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, options.ports[1]);
  // A listener still waiting counts as taken too; then all three are.
  Events b;
  auto second = oauth::listen(kState, b.sink(), options);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, options.ports[2]);
  Events c;
  auto none = oauth::listen(kState, c.sink(), options);
  ASSERT_FALSE(none);
  // The text names the fixed ports even though this test passed others in the options.
  EXPECT_EQ(none.error(), "no free OAuth port (8775-8777)");
  ::close(other);
  // Finishing both sign-ins makes their listeners let go of the second and third port.
  request(*first, "GET /?code=1&state=" + kState + " HTTP/1.1");
  request(*second, "GET /?code=2&state=" + kState + " HTTP/1.1");
  ASSERT_TRUE(a.wait_for(1) && b.wait_for(1));
  EXPECT_EQ(c.count(), 0u);

  // Sign-ins one after another all get the first port.
  for (int i = 0; i < 3; ++i) {
    Events e;
    auto port = oauth::listen(kState, e.sink(), options);
    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(*port, options.ports[0]) << "sign-in " << i;
    request(*port, "GET /?code=x&state=" + kState + " HTTP/1.1");
    ASSERT_TRUE(e.wait_for(1));
    // If the port were still held, the next round would be given options.ports[1] and fail its
    // check.
    ASSERT_TRUE(closed_soon(*port));
  }
}

TEST(OAuthListener, DropsASilentClientAndEndsAtTheDeadline) {
  Events events;
  auto options = free_ports();
  // The read timeout has to be well below the lifetime, so that the silent client is dropped at
  // 300 ms while the listener itself lives on to 1.5 s.
  options.read_timeout = 300ms;
  options.lifetime = 1500ms;
  auto port = oauth::listen(kState, events.sink(), options);
  ASSERT_TRUE(port) << port.error();
  int silent = connect_to(*port);
  ASSERT_GE(silent, 0);
  // Nothing was sent, so this blocks until the listener gives up on the client and answers.
  EXPECT_EQ(status_of(read_all(silent)), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(events.count(), 0u);

  // The deadline reports through the same callback as a browser's answer, with an error and no
  // code.
  ASSERT_TRUE(events.wait_for(1));
  EXPECT_EQ(events.seen[0].code, std::nullopt);
  EXPECT_EQ(events.seen[0].error, "Sign-in timed out.");
  EXPECT_TRUE(closed_soon(*port));
  EXPECT_EQ(events.count(), 1u);
}
