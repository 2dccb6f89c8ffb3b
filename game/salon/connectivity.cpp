/*
 * Fetches a resource and reduces the answer to a fixed-length text or an empty one.
 */
#include "game/salon/connectivity.h"

namespace connectivity {

bool IsOnlineStatus(int status) { return status >= 200 && status <= 298; }

std::string GetHtmlFromUri(eng::HttpClient& http, std::string_view resource) {
  eng::TextPrefix body(kProbeChars);
  const eng::HttpResult r = http.Get(resource, body.reader());
  if (!r.responded() || !IsOnlineStatus(r.status)) return {};
  std::string result = body.text();
  // Padding counts characters, not bytes: 30 characters get 50 NULs.
  result.append(kProbeChars - body.chars(), '\0');
  return result;
}

}  // namespace connectivity
