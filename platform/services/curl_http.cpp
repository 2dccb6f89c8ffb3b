// The network module (libsalon_net.so): the HTTP client on libcurl, behind HttpClient.
#include <curl/curl.h>

#include <mutex>
#include <string>

#include "platform/services/http.h"

namespace eng {
namespace {

struct Transfer {
  const HttpBodyReader* body = nullptr;
  bool stopped = false;
  // The last response's header block reached its closing empty line. libcurl takes a
  // status line followed by a close for a response; a status counts only once its
  // headers are whole.
  bool headersComplete = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) t->headersComplete = false;  // a new response (after a redirect or a 1xx)
  if (line == "\r\n" || line == "\n") t->headersComplete = true;
  return size * count;
}

// libcurl goes on only while the callback returns the byte count it was given. For an empty body
// that count is 0, so returning 0 reports success without calling the reader.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (n == 0) return 0;
  if (!(*t->body)(std::string_view(data, n))) {
    t->stopped = true;
    return CURL_WRITEFUNC_ERROR;  // ends the transfer; told apart from a real failure by stopped
  }
  return n;
}

// Codes without a case, such as too many redirects or a TLS error, become Other. So does a write
// error the reader did not ask for.
HttpFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT: return HttpFailure::Refused;
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::Unreachable;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return HttpFailure::ReadFailed;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpFailure::BadUrl;
    default: return HttpFailure::Other;
  }
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() {
    static std::once_flag once;
    // The flag is shared by every client in the process, so the global set-up runs once, before
    // the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  HttpResult Get(std::string_view url, const HttpBodyReader& body) override {
    CURL* curl = curl_easy_init();
    if (!curl) return {HttpFailure::Other, 0, false, "libcurl gave no handle"};
    char error[CURL_ERROR_SIZE] = {};
    const std::string target(url);
    Transfer transfer{&body};
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(kTotalTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM: safe beside other threads
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "salon");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    const bool ended = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped);
    if (ended && !transfer.headersComplete)
      return {HttpFailure::ReadFailed, 0, false, "the response ended before its headers did"};
    if (ended) return {HttpFailure::None, static_cast<int>(status), transfer.stopped, {}};
    return {FailureOf(code), 0, false, error[0] ? error : curl_easy_strerror(code)};
  }
};

}  // namespace
}  // namespace eng

extern "C" eng::HttpClient* salon_make_http_client() { return new eng::CurlHttpClient(); }
