// The trace's lines for what the game asks of the host: "open URL" and
// "share file=NAME subject=S text=T", one line each, line breaks written as \n.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "app/trace.h"
#include "platform/log/log.h"
#include "platform/services/services.h"

namespace {

TEST(TraceServices, OpenAndShareLines) {
  eng::log::Capture quiet;  // the trace also echoes log lines
  std::ostringstream out;
  auto services = std::make_unique<eng::Services>();
  services->UseRecording();
  {
    app::Trace trace(out);
    trace.Attach(*services);
    services->urls->Open("https://play.google.com/store/apps/details?id=com.smallstudio.salon");
    services->share->Open(eng::ShareRequest()
                              .AddFile("/data/dir/screenshot.png")
                              .SetSubject("Salon")
                              .SetText("Your body is an empty canvas so, decorate!\nhttps://x/\n"));
  }
  services->urls->Open("https://after.the/trace");  // the trace is gone: no line, no crash
  EXPECT_EQ(
      out.str(),
      "open https://play.google.com/store/apps/details?id=com.smallstudio.salon\n"
      "share file=screenshot.png subject=Salon text=Your body is an empty canvas so, decorate!\\nhttps://x/\\n\n");
}

}  // namespace
