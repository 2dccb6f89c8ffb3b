// The host services in a browser: URLs open in a new tab, the clipboard is the
// browser's, the share sheet is the Web Share API with the picture file where the
// browser can share files (else the picture is downloaded and the link copied), and
// HTTP goes through the browser's fetch.
//
// fetch never blocks, while HttpClient::Get answers at once: the web client answers
// from the last fetch of that URL that finished and starts a new one for the next ask,
// so an answer is at most one ask old. A URL not fetched yet is "timed out" (offline)
// the first time; Prefetch asks ahead (the probe's address, at start-up). The bounds
// are the desktop's: kTotalTimeout for the whole request, kMaxRedirects (the browser
// follows redirects itself and reports a longer chain as a failure), 80 characters
// enough for the probe's reader. A cross-origin address that does not allow this page
// (CORS) fails as the browser reports it: "refused".
// Does NOT: exist outside the web build; read back the clipboard; learn whether the
// user shared (the share sheet reports nothing, as on a phone).
#pragma once

#include <string>
#include <string_view>

#include "platform/services/host.h"
#include "platform/services/http.h"
#include "platform/services/share.h"

namespace eng {

class WebUrlOpener final : public UrlOpener {
 protected:
  bool Launch(const std::string& url) override;
};

class WebClipboard final : public Clipboard {
 public:
  bool SetText(std::string_view text) override;
};

class WebShareSheet final : public ShareSheet {
 protected:
  void Show(ShareRequest request) override;
};

class WebHttpClient final : public HttpClient {
 public:
  // Starts a fetch of url now, so a Get soon after has an answer.
  static void Prefetch(std::string_view url);
  HttpResult Get(std::string_view url, const HttpBodyReader& body) override;
};

}  // namespace eng
