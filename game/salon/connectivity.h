// The connectivity probe's rules, over any HTTP client (the desktop's libcurl, or a
// recording one in tests): what `Manager.GetHtmlFromUri` returns and when
// `CheckForInternet` counts the device online.
//
// A response with a status from 200 to 298 gives kProbeChars characters: the first
// kProbeChars characters of the body (read as UTF-8, never more), then NULs for the
// positions the body did not fill, so even an empty body gives a non-empty result.
// Anything else gives the empty string: status 299, 404 or any other, a refused
// connection, a time-out (the client's bounds: HttpClient::kTotalTimeout at most), a
// name that does not resolve, a body that breaks off before its first kProbeChars.
// Does NOT: retry, or run off the calling thread (it blocks it, within the bound).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/services/http.h"

namespace connectivity {

inline constexpr size_t kProbeChars = 80;

[[nodiscard]] bool IsOnlineStatus(int status);
[[nodiscard]] std::string GetHtmlFromUri(eng::HttpClient& http, std::string_view resource);

}  // namespace connectivity
