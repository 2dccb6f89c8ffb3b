// The HTTP client against real local servers: statuses reported as they are, the body
// streamed to a reader that can stop it, and every way of getting no response (refused,
// silent, broken off, not http) told apart from a status. Plus the UTF-8 prefix reader
// and the recording client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/services/http.h"
#include "tests/platform/http_test_support.h"

namespace {

using eng::HttpFailure;
using eng::HttpResult;
using eng::TextPrefix;
using http_test::LocalHttpServer;

// Fetches pages from small local servers and checks what the client reports, then does the same
// for the scripted client and for the text reader that limits a body. Get blocks, hands the body
// piece by piece to a reader and returns an HttpResult; a reader that returns false ends the
// transfer, which counts as stopped and not as failed. A failure always comes with status 0, so
// the two outcomes cannot be confused. The counter below is the plainest reader: it adds up what
// it is given and never stops. Its reader keeps a pointer to it, so the counter must outlive the
// request.
struct Counted {
  size_t bytes = 0;
  size_t pieces = 0;
  eng::HttpBodyReader reader() {
    return [this](std::string_view piece) {
      bytes += piece.size();
      ++pieces;
      return true;
    };
  }
};

TEST(HttpClient, ReportsTheStatusOfEveryResponseAndItsWholeBody) {
  LocalHttpServer server;
  eng::DesktopHttpClient http;
  // Error statuses are responses like the others, so responded() holds for 404 and 500 too. The
  // 301 is expected back as it is, whereas the "/moved" page further down is followed to its
  // target.
  for (int status : {200, 204, 298, 299, 301, 404, 500}) {
    SCOPED_TRACE(status);
    Counted body;
    const HttpResult r = http.Get(server.Url("/status/" + std::to_string(status)), body.reader());
    EXPECT_TRUE(r.responded()) << r.message;
    EXPECT_EQ(r.status, status);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(body.bytes, 0u);
  }
  Counted all;
  const HttpResult big = http.Get(server.Url("/big"), all.reader());
  EXPECT_EQ(big.status, 200);
  EXPECT_EQ(all.bytes, http_test::kBigBodySize);
}

TEST(HttpClient, AReaderThatStopsEndsTheTransferEarlyWithoutAFailure) {
  LocalHttpServer server;
  eng::DesktopHttpClient http;
  // Counts the bytes offered to the reader, not those it keeps, to show that the transfer itself
  // was cut short and not merely the text.
  size_t handed = 0;
  TextPrefix prefix(80);
  const HttpResult r = http.Get(server.Url("/big"), [&](std::string_view piece) {
    handed += piece.size();
    return prefix.Read(piece);
  });
  EXPECT_TRUE(r.responded()) << r.message;
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(prefix.text(), http_test::BigBody().substr(0, 80));
  // One piece of the transfer, not the megabyte.
  EXPECT_LT(handed, http_test::kBigBodySize / 8);
}

// Without a length the body ends with the close: a whole response, not a failure.
TEST(HttpClient, ABodyThatEndsWithTheCloseIsWhole) {
  http_test::BrokenServer server(http_test::kBodyEndsWithClose);
  eng::DesktopHttpClient http;
  std::string body;
  const HttpResult r = http.Get(server.Url(), [&](std::string_view piece) {
    body += piece;
    return true;
  });
  EXPECT_EQ(r.failure, HttpFailure::None) << r.message;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(body, "hello");
}

TEST(HttpClient, FollowsARedirect) {
  LocalHttpServer server;
  eng::DesktopHttpClient http;
  // The temporary counter lives until the end of this full expression. Get returns within it, so
  // the pointer held by the reader stays valid throughout the transfer.
  const HttpResult r = http.Get(server.Url("/moved"), Counted{}.reader());
  EXPECT_EQ(r.failure, HttpFailure::None) << r.message;
  EXPECT_EQ(r.status, 200);
}

TEST(HttpClient, NoResponseIsAFailureWithoutAStatus) {
  // The three servers break off at different points: in the body, after the status line and within
  // the headers. All must end as ReadFailed.
  http_test::BrokenServer broken;
  http_test::BrokenServer statusOnly(http_test::kStatusLineOnly);
  http_test::BrokenServer headersCut(http_test::kHeadersBrokenOff);
  struct Case {
    const char* name;
    std::string url;
    HttpFailure failure;
  };
  // The last three addresses are turned down as BadUrl. In particular, a file address must not
  // give access to the local disk.
  const std::vector<Case> cases = {
      {"closed port", http_test::ClosedPortUrl(), HttpFailure::Refused},
      {"body broken off", broken.Url(), HttpFailure::ReadFailed},
      {"a status line, then a close", statusOnly.Url(), HttpFailure::ReadFailed},
      {"headers broken off", headersCut.Url(), HttpFailure::ReadFailed},
      {"not http", "ftp://127.0.0.1/", HttpFailure::BadUrl},
      {"a local file", "file:///etc/passwd", HttpFailure::BadUrl},
      {"no scheme at all", "::::", HttpFailure::BadUrl},
  };
  eng::DesktopHttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Counted body;
    const HttpResult r = http.Get(c.url, body.reader());
    EXPECT_EQ(r.failure, c.failure) << eng::HttpFailureName(r.failure) << ": " << r.message;
    // Holds even where a status line had already arrived: a response that breaks off must not pass
    // for a complete one.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.message.empty());
  }
}

// The worst case of a blocking request: the bound. Measured, not asserted.
TEST(HttpClient, ASilentServerTimesOutWithinTheBound) {
  http_test::SilentServer silent;
  eng::DesktopHttpClient http;
  // A steady clock, so that a change of the system time during the wait cannot distort the
  // measurement.
  const auto start = std::chrono::steady_clock::now();
  const HttpResult r = http.Get(silent.Url(), Counted{}.reader());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.failure, HttpFailure::TimedOut) << eng::HttpFailureName(r.failure) << ": " << r.message;
  EXPECT_EQ(r.status, 0);
  RecordProperty("silent_server_seconds", std::to_string(seconds));
  std::printf("silent server: gave up after %.3f s (bound %lld ms)\n", seconds,
              static_cast<long long>(eng::HttpClient::kTotalTimeout.count()));
}

TEST(TextPrefix, KeepsWholeCharactersUpToTheLimitAndStopsAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    size_t max;
    std::string text;
    size_t chars;
    bool wantsMore;  // what the last Read returned
  };
  // A character counts from its first byte, but the reader is full only when the last one is
  // complete. "a" plus three bytes of a four-byte character gives 2 characters and still wants
  // more. In the split case, the third byte completes the character and the "b" behind it is
  // dropped. That "b" has its own literal because it would otherwise be read as another hex digit
  // of the escape.
  const std::vector<Case> cases = {
      {"short body", {"abc"}, 5, "abc", 3, true},
      {"exactly full", {"abcde"}, 5, "abcde", 5, false},
      {"longer body", {"abcdefgh"}, 5, "abcde", 5, false},
      {"over pieces", {"ab", "cd", "efg"}, 5, "abcde", 5, false},
      {"two-byte characters", {"\xC3\xA9\xC3\xA9\xC3\xA9"}, 2, "\xC3\xA9\xC3\xA9", 2, false},
      {"a character split over pieces",
       {"a\xE2\x82",
        "\xAC"
        "b"},
       2,
       "a\xE2\x82\xAC",
       2,
       false},
      {"the last character still incomplete", {"a\xF0\x9F\x98"}, 2, "a\xF0\x9F\x98", 2, true},
      {"stray continuation bytes count one each", {"\x80\x80\x80"}, 2, "\x80\x80", 2, false},
      {"no characters wanted", {"abc"}, 0, "", 0, false},
      {"empty piece", {""}, 3, "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextPrefix p(c.max);
    bool more = true;
    for (const std::string& piece : c.pieces) more = p.Read(piece);
    EXPECT_EQ(p.text(), c.text);
    EXPECT_EQ(p.chars(), c.chars);
    EXPECT_EQ(more, c.wantsMore);
  }
}

TEST(RecordingHttpClient, AnswersFromItsScriptsAndKeepsTheRequests) {
  eng::RecordingHttpClient http;
  http.Script("http://a/", {.status = 404, .body = "not here"});
  // With a piece size of 4 the body arrives as "0123", "4567" and "89", and the failure follows.
  // The scripted 200 is then reported as 0.
  http.Script("http://broken/",
              {.status = 200, .body = "0123456789", .failure = HttpFailure::ReadFailed, .pieceSize = 4});
  std::string got;
  auto collect = [&](std::string_view piece) {
    got += piece;
    return true;
  };
  HttpResult a = http.Get("http://a/", collect);
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(got, "not here");
  // The collector appends, so the previous body has to go first.
  got.clear();
  HttpResult broken = http.Get("http://broken/", collect);
  EXPECT_EQ(broken.failure, HttpFailure::ReadFailed);
  EXPECT_EQ(broken.status, 0);
  EXPECT_EQ(got, "0123456789");  // the body arrived, then it broke off
  // An address without a script is answered as Refused, and the request is still recorded.
  HttpResult none = http.Get("http://nowhere/", collect);
  EXPECT_EQ(none.failure, HttpFailure::Refused);
  EXPECT_EQ(http.requests(), (std::vector<std::string>{"http://a/", "http://broken/", "http://nowhere/"}));

  // A reader that stops first never sees the break.
  TextPrefix four(4);
  // Four characters are complete with the first piece, "0123", so the reader stops there and the
  // scripted failure is not reached.
  HttpResult early = http.Get("http://broken/", four.reader());
  EXPECT_TRUE(early.responded());
  EXPECT_TRUE(early.stopped);
  EXPECT_EQ(four.text(), "0123");
}

}  // namespace
