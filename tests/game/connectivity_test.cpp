// The connectivity probe's rules against a real local HTTP server and against scripted
// answers: status 200 to 298 is online whatever the body (80 characters, NUL-padded),
// anything else is offline, and never more than 80 characters of a body are read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/salon/connectivity.h"
#include "game/state/global_values.h"
#include "tests/platform/http_test_support.h"

namespace {

using connectivity::GetHtmlFromUri;
using connectivity::kProbeChars;

// Built by count, since a literal converted to a string would end at its first NUL.
std::string Nuls(size_t n) { return std::string(n, '\0'); }

// The result carries both answers: offline is the empty string, while an online reply without a
// body is 80 NULs and so not empty.
TEST(Connectivity, TheProbesRulesAgainstARealServer) {
  http_test::LocalHttpServer server;
  http_test::BrokenServer broken;
  http_test::BrokenServer statusOnly(http_test::kStatusLineOnly);
  http_test::BrokenServer headersCut(http_test::kHeadersBrokenOff);
  http_test::SilentServer silent;
  struct Case {
    const char* name;
    std::string url;
    std::string result;
  };
  // The accents case tells characters from bytes: 80 characters of two bytes each are 160 bytes,
  // hence the doubled length.
  const std::vector<Case> cases = {
      {"200 with an empty body is online", server.Url("/status/200"), Nuls(kProbeChars)},
      {"204 no content is online", server.Url("/status/204"), Nuls(kProbeChars)},
      {"298 is online", server.Url("/status/298"), Nuls(kProbeChars)},
      {"299 is offline", server.Url("/status/299"), ""},
      {"404 is offline", server.Url("/status/404"), ""},
      {"an error status is offline", server.Url("/status/503"), ""},
      {"a redirect to 200 is online", server.Url("/moved"), Nuls(kProbeChars)},
      {"1 MB: the first 80 characters", server.Url("/big"), http_test::BigBody().substr(0, kProbeChars)},
      {"80 two-byte characters", server.Url("/accents"), http_test::Accents().substr(0, 2 * kProbeChars)},
      {"a closed port is offline", http_test::ClosedPortUrl(), ""},
      {"a body broken off is offline", broken.Url(), ""},
      {"a status line, then a close, is offline", statusOnly.Url(), ""},
      {"headers broken off are offline", headersCut.Url(), ""},
      {"a silent server is offline", silent.Url(), ""},
  };
  // One client serves all cases in turn, so a failed request must not spoil the one after it.
  eng::DesktopHttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetHtmlFromUri(http, c.url), c.result);
  }
}

// The body of 5000 is far over the limit and comes in pieces of 1, so reading on past 80 would
// show in bytesRead. The 404 case reads 80 as well, yet returns nothing.
TEST(Connectivity, ReadsNoMoreThan80CharactersOfAnyBody) {
  for (int status : {200, 404}) {
    SCOPED_TRACE(status);
    eng::RecordingHttpClient http;
    http.Script("http://probe/", {.status = status, .body = std::string(5000, 'x'), .pieceSize = 1});
    const std::string result = GetHtmlFromUri(http, "http://probe/");
    EXPECT_EQ(http.bytesRead(), kProbeChars);
    EXPECT_EQ(result, status == 200 ? std::string(kProbeChars, 'x') : "");
  }
}

// The two letters are followed by 78 NULs, which keeps the length at 80.
TEST(Connectivity, AShortBodyIsPaddedWithNuls) {
  eng::RecordingHttpClient http;
  http.Script("http://probe/", {.status = 250, .body = "ok"});
  EXPECT_EQ(GetHtmlFromUri(http, "http://probe/"), "ok" + Nuls(kProbeChars - 2));
}

// Checks both edges: 199 and 299 are out, 200 and 298 are in. A status of 0 is offline too.
TEST(Connectivity, OnlineStatusesAre200To298) {
  for (auto [status, online] : std::vector<std::pair<int, bool>>{
           {199, false}, {200, true}, {201, true}, {298, true}, {299, false}, {300, false}, {404, false}, {0, false}})
    EXPECT_EQ(connectivity::IsOnlineStatus(status), online) << status;
}

TEST(Connectivity, TheProbeAddressIsThePlainWebOne) {
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(GlobalValues::probeUrl.rfind("http://", 0), 0u) << GlobalValues::probeUrl;
}

}  // namespace
