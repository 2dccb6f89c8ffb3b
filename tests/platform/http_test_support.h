// Local servers for the HTTP tests, all on 127.0.0.1 at an ephemeral port:
//   LocalHttpServer  cpp-httplib: /status/N (status N, empty body), /big (1 MB), /accents
//                    (200 characters of two bytes each), /moved (302 to /status/200)
//   SilentServer     accepts connections and never answers
//   BrokenServer     one raw reply, then a close (by default: announces 1000 body bytes,
//                    sends 10)
//   ClosedPort()     a port nothing listens on
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace http_test {

inline constexpr size_t kBigBodySize = 1 << 20;

// Every byte of the big body differs from its neighbours, so a shifted prefix shows.
inline char BigBodyChar(size_t i) { return static_cast<char>('!' + i % 90); }

inline std::string BigBody() {
  std::string s(kBigBodySize, ' ');
  for (size_t i = 0; i < s.size(); ++i) s[i] = BigBodyChar(i);
  return s;
}

inline std::string Accents() {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // é
  return s;
}

inline int BoundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A listening socket on 127.0.0.1 at an ephemeral port.
inline int ListenLocal(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0) std::abort();
  port = BoundPort(fd);
  return fd;
}

inline std::string LocalUrl(int port, const std::string& path) {
  return "http://127.0.0.1:" + std::to_string(port) + path;
}

class LocalHttpServer {
 public:
  LocalHttpServer() {
    ::signal(SIGPIPE, SIG_IGN);  // the client hangs up in the middle of the big body
    server_.Get(R"(/status/(\d+))",
                [](const httplib::Request& req, httplib::Response& res) { res.status = std::stoi(req.matches[1]); });
    server_.Get("/big", [body = BigBody()](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/plain");
    });
    server_.Get("/accents", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Accents(), "text/plain; charset=utf-8");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/status/200"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) std::abort();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalHttpServer() {
    server_.stop();
    thread_.join();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  [[nodiscard]] std::string Url(const std::string& path) const { return LocalUrl(port_, path); }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// The kernel completes the connection (the backlog); nobody ever reads or answers.
class SilentServer {
 public:
  SilentServer() : fd_(ListenLocal(port_)) {}
  ~SilentServer() { ::close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  [[nodiscard]] std::string Url() const { return LocalUrl(port_, "/"); }

 private:
  int port_ = 0;
  int fd_;
};

// Raw replies that end with the server hanging up.
inline constexpr const char* kBodyBrokenOff =
    "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: text/plain\r\n\r\n0123456789";
inline constexpr const char* kStatusLineOnly = "HTTP/1.1 200 OK\r\n";
inline constexpr const char* kHeadersBrokenOff = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
// Whole headers, no length: the body ends with the close, as HTTP/1.0 allows.
inline constexpr const char* kBodyEndsWithClose = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello";

// One connection: reads the request, sends the reply as it is (by default a 200 that
// promises 1000 bytes and sends 10), and hangs up.
class BrokenServer {
 public:
  explicit BrokenServer(std::string reply = kBodyBrokenOff) : fd_(ListenLocal(port_)) {
    thread_ = std::thread([this, reply = std::move(reply)] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      (void)::recv(c, buf, sizeof buf, 0);
      (void)::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    });
  }
  ~BrokenServer() {
    ::shutdown(fd_, SHUT_RDWR);  // wakes an accept that never got a client
    thread_.join();
    ::close(fd_);
  }
  BrokenServer(const BrokenServer&) = delete;
  BrokenServer& operator=(const BrokenServer&) = delete;
  [[nodiscard]] std::string Url() const { return LocalUrl(port_, "/"); }

 private:
  int port_ = 0;
  int fd_;
  std::thread thread_;
};

// Bound and closed again: nothing listens there now.
inline std::string ClosedPortUrl() {
  int port = 0;
  const int fd = ListenLocal(port);
  ::close(fd);
  return LocalUrl(port, "/");
}

}  // namespace http_test
