// URLs, the clipboard and the share sheet: what is accepted, what the watchers (the
// trace) see, the desktop's panel with a window and its log line without.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/services/host.h"
#include "platform/services/services.h"
#include "platform/services/share.h"

namespace {

// Open has to return the expected result, log one error for a refused url and none for an accepted
// one, and pass only accepted urls on to the record and the watchers.
TEST(UrlOpener, AcceptsUrlsAndRefusesWhatIsNotOne) {
  struct Case {
    std::string url;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"https://play.google.com/store/apps/details?id=com.smallstudio.salon", true},
      {"fb://page/123456789", true},
      {"file:///home/a%20b/shot.png", true},
      {"mailto:someone@example.com", true},
      {"", false},
      {"no scheme", false},
      {"://nothing", false},
      {"1http://x", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"https://a\tb", false},
      {std::string("https://a\0b", 11), false},
      {"https://" + std::string(eng::UrlOpener::kMaxUrl, 'a'), false},
  };
  eng::RecordingUrlOpener urls;
  std::vector<std::string> seen;
  urls.opened.Add([&](const eng::OpenUrlRequest& r) { seen.push_back(r.url); });
  std::vector<std::string> accepted;
  for (const Case& c : cases) {
    // A new capture for each url keeps the counts apart; with a shared one the second refusal
    // would already count two errors.
    eng::log::Capture log;
    // The cut to 40 characters keeps the over-long url from flooding a failure message.
    EXPECT_EQ(urls.Open(c.url), c.ok) << c.url.substr(0, 40);
    EXPECT_EQ(log.Count(eng::log::Level::Error), c.ok ? 0u : 1u) << c.url.substr(0, 40);
    if (c.ok) accepted.push_back(c.url);
  }
  // Both lists are compared whole, so a refused url that slipped in, a lost one or a changed order
  // would fail here.
  EXPECT_EQ(urls.urls(), accepted);
  EXPECT_EQ(seen, accepted);
}

TEST(UrlOpener, HeadlessLogsTheUrl) {
  eng::log::Capture log;
  eng::HeadlessUrlOpener urls;
  EXPECT_TRUE(urls.Open("https://example.com/page"));
  EXPECT_TRUE(log.Contains(eng::log::Level::Info, "https://example.com/page"));
}

TEST(FileUrl, EscapesEverythingButPlainPathCharacters) {
  EXPECT_EQ(eng::FileUrl("/home/me/data/screenshot.png"), "file:///home/me/data/screenshot.png");
  // A space and a colon are escaped, while the slash, hyphen, underscore and dot stay as they are.
  EXPECT_EQ(eng::FileUrl("/a b/18-12-2024_09:57:03_x.png"), "file:///a%20b/18-12-2024_09%3A57%3A03_x.png");
  // The first two bytes are one UTF-8 character, escaped byte by byte. Left bare, '#' would start
  // a fragment, '?' a query and '%' an escape.
  EXPECT_EQ(eng::FileUrl("/\xC3\xA9#?%"), "file:///%C3%A9%23%3F%25");
}

TEST(FindLink, TheFirstWebLinkOfAText) {
  // The link stops at the line break, which must not become part of it.
  EXPECT_EQ(eng::FindLink("Your body is an empty canvas so, decorate!\nhttps://store/x?id=a.b\n"),
            "https://store/x?id=a.b");
  // A space ends a link too, and the second link is ignored.
  EXPECT_EQ(eng::FindLink("see http://a.example/ and https://b.example/"), "http://a.example/");
  EXPECT_EQ(eng::FindLink("https://end"), "https://end");
  // A text without a link gives an empty string.
  EXPECT_EQ(eng::FindLink("Hello world!"), "");
}

// The text has a line break in the middle and one at the end, which the log test below expects to
// see escaped.
eng::ShareRequest Request() {
  return eng::ShareRequest().AddFile("/data/screenshot.png").SetSubject("Salon").SetText("Look!\nhttps://s/x\n");
}

TEST(ShareSheet, DesktopWithAWindowLeavesTheRequestForTheGamesPanel) {
  eng::DesktopShareSheet sheet(true);
  std::vector<std::string> seen;
  sheet.opened.Add([&](const eng::ShareRequest& r) { seen.push_back(r.subject); });
  EXPECT_EQ(sheet.panelRequest(), nullptr);
  sheet.Open(Request());
  ASSERT_NE(sheet.panelRequest(), nullptr);
  EXPECT_EQ(sheet.panelRequest()->files, (std::vector<std::filesystem::path>{"/data/screenshot.png"}));
  EXPECT_EQ(sheet.panelRequest()->text, "Look!\nhttps://s/x\n");
  sheet.Open(eng::ShareRequest().AddFile("/data/b.png").SetSubject("Second"));
  EXPECT_EQ(sheet.panelRequest()->subject, "Second");  // the newer request replaces the one showing
  sheet.ClosePanel();
  EXPECT_EQ(sheet.panelRequest(), nullptr);
  // The watchers were told of both requests, including the one that was replaced before anybody
  // closed it.
  EXPECT_EQ(seen, (std::vector<std::string>{"Salon", "Second"}));
}

TEST(ShareSheet, DesktopWithoutAWindowLogsFileSubjectAndText) {
  eng::log::Capture log;
  eng::DesktopShareSheet sheet(false);
  sheet.Open(Request());
  EXPECT_EQ(sheet.panelRequest(), nullptr);
  EXPECT_TRUE(log.Contains(eng::log::Level::Info, "/data/screenshot.png"));
  EXPECT_TRUE(log.Contains(eng::log::Level::Info, "subject 'Salon'"));
  // The doubled backslashes stand for a literal backslash and 'n': the log shows line breaks
  // escaped, so the text stays on one line.
  EXPECT_TRUE(log.Contains(eng::log::Level::Info, "text 'Look!\\nhttps://s/x\\n'"));
}

TEST(ShareSheet, RecordingKeepsEveryRequest) {
  eng::RecordingShareSheet sheet;
  sheet.Open(Request());
  sheet.Open(eng::ShareRequest().AddFile("/data/b.png").SetSubject("Subject goes here").SetText("Hello world!"));
  ASSERT_EQ(sheet.requests().size(), 2u);
  EXPECT_EQ(sheet.requests()[1].text, "Hello world!");
  EXPECT_EQ(sheet.panelRequest(), nullptr);
  // Built with true, the recording sheet also holds the request for the panel; by default
  // panelRequest() stays null.
  eng::RecordingShareSheet withPanel(true);
  withPanel.Open(Request());
  EXPECT_NE(withPanel.panelRequest(), nullptr);
}

TEST(Services, TheAppIdentityIsTheBuilds) {
  const auto app = eng::AppIdentity::FromBuild();
  EXPECT_FALSE(app.packageId.empty());
  EXPECT_FALSE(app.productName.empty());
  eng::Services s;
  EXPECT_EQ(s.app.packageId, app.packageId);
  EXPECT_EQ(s.app.productName, app.productName);
}

}  // namespace
