// The HTTP client: a synchronous GET that reports the status code and streams the body
// to a reader, which may stop the transfer at any point (the probe reads 80 characters
// of whatever the page is).
//
// Bounded: connecting gives up after kConnectTimeout and the whole request, body
// included, after kTotalTimeout, so a silent server blocks the caller for kTotalTimeout
// at most. A refused connection, a time-out, a name that does not resolve, headers that
// break off before their closing empty line (a bare status line, then a close) and a
// body that breaks off are failures, told apart from any status: a result has a status
// only when a whole response arrived (its headers whole, its body read to a clean end
// or stopped by the reader). Redirects are followed (kMaxRedirects at most); only http and
// https are spoken, also after a redirect.
//
// The desktop client is libcurl, in a module of its own (libsalon_net.so, with its
// thirty libraries) loaded on the first request, so a run that never asks maps none of
// them; if it does not load, every request fails as Unavailable (logged once). The
// recording client answers from scripts and keeps the requests.
// Does NOT: send anything but GET, keep cookies, retry, or run off the calling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class HttpFailure {
  None,         // a response arrived: see the status
  Refused,      // nothing listens there, or the host refused the connection
  TimedOut,     // no connection, or no whole response, within the bounds
  ReadFailed,   // the response broke off (in its headers, or its body: closed early, reset, short)
  Unreachable,  // the name does not resolve, or no route to the host
  BadUrl,       // not an http or https URL
  Unavailable,  // no HTTP client could be loaded
  Other,        // anything else the client reports
};
[[nodiscard]] std::string_view HttpFailureName(HttpFailure failure);  // "refused", "timed out", ...

struct HttpResult {
  HttpFailure failure = HttpFailure::None;
  int status = 0;        // the final response's status; 0 with a failure
  bool stopped = false;  // the reader stopped the body before its end (not a failure)
  std::string message;   // the client's words for a failure
  [[nodiscard]] bool responded() const { return failure == HttpFailure::None; }
};

// Gets the body piece by piece, in order; returns false to read no more.
using HttpBodyReader = std::function<bool(std::string_view piece)>;

class HttpClient {
 public:
  static constexpr std::chrono::milliseconds kConnectTimeout{2000};
  static constexpr std::chrono::milliseconds kTotalTimeout{3000};
  static constexpr int kMaxRedirects = 5;

  virtual ~HttpClient() = default;
  virtual HttpResult Get(std::string_view url, const HttpBodyReader& body) = 0;
};

// Keeps the first maxChars characters of a UTF-8 body (a character is a lead byte and
// its continuation bytes; any other byte counts as one) and stops the transfer as soon
// as it has them.
class TextPrefix {
 public:
  explicit TextPrefix(size_t maxChars) : max_(maxChars) {}
  // False once the prefix is complete.
  bool Read(std::string_view piece);
  [[nodiscard]] HttpBodyReader reader() {
    return [this](std::string_view piece) { return Read(piece); };
  }
  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] size_t chars() const { return chars_; }

 private:
  size_t max_;
  std::string text_;
  size_t chars_ = 0;
  int continuation_ = 0;  // bytes still expected for the last character
};

// libcurl, from libsalon_net.so on the first request.
class DesktopHttpClient final : public HttpClient {
 public:
  DesktopHttpClient();
  ~DesktopHttpClient() override;
  HttpResult Get(std::string_view url, const HttpBodyReader& body) override;

 private:
  std::unique_ptr<HttpClient> client_;
  bool tried_ = false;
  std::string why_;
};

// What a scripted URL answers: the status and body of a response, or a failure. A
// failure with a body delivers the body first, then fails (a response that breaks off).
struct HttpScript {
  int status = 200;
  std::string body;
  HttpFailure failure = HttpFailure::None;
  size_t pieceSize = 16 * 1024;  // the body is handed to the reader in pieces this big
};

// Answers from scripts by exact URL; an unscripted URL is Refused.
class RecordingHttpClient final : public HttpClient {
 public:
  void Script(std::string url, HttpScript script);
  HttpResult Get(std::string_view url, const HttpBodyReader& body) override;
  [[nodiscard]] const std::vector<std::string>& requests() const { return requests_; }
  // Body bytes handed to readers, over every request.
  [[nodiscard]] size_t bytesRead() const { return bytesRead_; }

 private:
  std::map<std::string, HttpScript, std::less<>> scripts_;
  std::vector<std::string> requests_;
  size_t bytesRead_ = 0;
};

}  // namespace eng

// The network module's entry point, looked up by name: a new libcurl client.
extern "C" eng::HttpClient* salon_make_http_client();
