// Services: the outside SDKs and host services one engine talks to
// (Context::services()): the ad network, the app's identity, URLs, the clipboard, the
// share sheet, the object bridge, HTTP, the picture store and the screen capture.
//
// Made as the desktop without a window: URLs and shares logged, a clipboard in memory,
// the installed Flatpak and XDG apps behind the object bridge, libcurl for HTTP (loaded
// on the first request), a picture store with no directory (every name refused). Every
// host member can be replaced: the runner puts in the window's URL opener, clipboard
// and share panel (video module) when it opens a window, the executable gives the
// picture store the data directory, tests call UseRecording.
// The ad network is always "present": with none installed, the ad views made through it
// bind to nothing and are inert (they never load, show nothing and raise nothing).
// Does NOT: own the ad network (whoever runs the engine does, see ads.h), or keep it alive.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/services/capture.h"
#include "platform/services/host.h"
#include "platform/services/http.h"
#include "platform/services/object_bridge.h"
#include "platform/services/share.h"
#include "platform/storage/pictures.h"

namespace eng {

namespace internal {
struct AdNetworkState;
}  // namespace internal

class Services {
 public:
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // The recording services of tests (no host, no network), pictures in dataDir.
  void UseRecording(std::filesystem::path dataDir = {});

  // An ad network is installed and still lives.
  [[nodiscard]] bool hasAdNetwork() const noexcept { return !ads_.expired(); }

  // Captures the screen of this frame as a picture of the store (see ScreenCapture).
  bool CaptureScreenshot(std::string_view name) { return capture->CaptureScreenshot(pictures, name); }

  AppIdentity app;
  std::unique_ptr<UrlOpener> urls;
  std::unique_ptr<Clipboard> clipboard;
  std::unique_ptr<ShareSheet> share;
  std::unique_ptr<ObjectBridge> bridge;
  std::unique_ptr<HttpClient> http;
  PictureStore pictures;
  std::unique_ptr<ScreenCapture> capture;

 private:
  friend class AdNetwork;
  friend class AdView;
  std::weak_ptr<internal::AdNetworkState> ads_;  // the newest network installed
};

}  // namespace eng
