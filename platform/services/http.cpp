/*
 * Serves a GET either by forwarding it to a client made by a separately loaded module or by
 * replaying a script, and in both cases the body goes to the caller's reader. The desktop client
 * sets itself up inside its first Get and keeps the outcome, good or bad, for later calls.
 * TextPrefix can act as the reader, ending a transfer by returning false.
 */
#include "platform/services/http.h"

#include <algorithm>

#include "platform/core/module.h"
#include "platform/log/log.h"

namespace eng {
namespace {

constexpr const char* kNetModule = "libsalon_net.so";

int ContinuationBytes(unsigned char lead) {
  if (lead >= 0xC0 && lead < 0xE0) return 1;
  if (lead >= 0xE0 && lead < 0xF0) return 2;
  if (lead >= 0xF0 && lead < 0xF8) return 3;
  return 0;
}

// Loaded once and kept: clients made from it may outlive whoever asked first.
void* NetModule(std::string& why) {
  static void* module = nullptr;
  static std::string failure;
  // A load that failed leaves its reason in failure, so it is not tried again and later callers
  // get the same text. The "unknown" below keeps that true when the loader gives no reason.
  if (!module && failure.empty()) {
    module = LoadModule(kNetModule, failure);
    if (!module && failure.empty()) failure = "unknown";
  }
  why = failure;
  return module;
}

}  // namespace

std::string_view HttpFailureName(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::None: return "none";
    case HttpFailure::Refused: return "refused";
    case HttpFailure::TimedOut: return "timed out";
    case HttpFailure::ReadFailed: return "read failed";
    case HttpFailure::Unreachable: return "unreachable";
    case HttpFailure::BadUrl: return "bad url";
    case HttpFailure::Unavailable: return "unavailable";
    case HttpFailure::Other: return "other";
  }
  return "?";
}

// With max_ 2 and the bytes 'a', C3, A9, the count reaches 2 at C3, but A9 is still owed, so a
// piece ending at C3 returns true and the next piece completes the character.
bool TextPrefix::Read(std::string_view piece) {
  for (char ch : piece) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) == 0x80 && continuation_ > 0) {
      text_ += ch;
      --continuation_;
      continue;
    }
    if (chars_ == max_) return false;  // the first byte past the prefix
    ++chars_;
    text_ += ch;
    continuation_ = ContinuationBytes(c);
  }
  return !(chars_ == max_ && continuation_ == 0);
}

DesktopHttpClient::DesktopHttpClient() = default;
DesktopHttpClient::~DesktopHttpClient() = default;

HttpResult DesktopHttpClient::Get(std::string_view url, const HttpBodyReader& body) {
  if (!tried_) {
    // Set before loading, so a failure is logged once and not retried.
    tried_ = true;
    if (void* module = NetModule(why_)) {
      using Make = HttpClient* (*)();
      if (auto make = reinterpret_cast<Make>(ModuleSymbol(module, kNetModule, "salon_make_http_client", why_)))
        client_.reset(make());
    }
    if (!client_) log::Error("http: no HTTP client, every request fails: " + why_);
  }
  if (!client_) return {HttpFailure::Unavailable, 0, false, why_};
  return client_->Get(url, body);
}

void RecordingHttpClient::Script(std::string url, HttpScript script) { scripts_[std::move(url)] = std::move(script); }

HttpResult RecordingHttpClient::Get(std::string_view url, const HttpBodyReader& body) {
  requests_.emplace_back(url);
  auto it = scripts_.find(url);
  if (it == scripts_.end()) return {HttpFailure::Refused, 0, false, "no script for " + std::string(url)};
  const HttpScript& s = it->second;
  // At least 1, because a pieceSize of 0 would never advance the loop. A 10-byte body with
  // pieceSize 4 arrives as 4, 4 and 2.
  const size_t step = std::max<size_t>(1, s.pieceSize);
  for (size_t at = 0; at < s.body.size(); at += step) {
    const std::string_view piece = std::string_view(s.body).substr(at, step);
    bytesRead_ += piece.size();
    if (!body(piece)) return {HttpFailure::None, s.status, true, {}};  // stopped before any break-off
  }
  if (s.failure != HttpFailure::None)
    return {s.failure, 0, false, "scripted " + std::string(HttpFailureName(s.failure))};
  return {HttpFailure::None, s.status, false, {}};
}

}  // namespace eng
