/*
 * Fills the host services with desktop defaults, and swaps them for recording ones in
 * UseRecording, which leaves app and capture as they are.
 */
#include "platform/services/services.h"

namespace eng {

Services::Services()
    : app(AppIdentity::FromBuild()),
      urls(std::make_unique<HeadlessUrlOpener>()),
      clipboard(std::make_unique<MemoryClipboard>()),
      share(std::make_unique<DesktopShareSheet>(false)),
      bridge(std::make_unique<DesktopObjectBridge>()),
      http(std::make_unique<DesktopHttpClient>()),
      capture(std::make_unique<ScreenCapture>()) {}

Services::~Services() = default;

void Services::UseRecording(std::filesystem::path dataDir) {
  // Each assignment destroys the service held until now, so pointers to the old ones must not be
  // kept.
  urls = std::make_unique<RecordingUrlOpener>();
  clipboard = std::make_unique<RecordingClipboard>();
  share = std::make_unique<RecordingShareSheet>();
  bridge = std::make_unique<RecordingObjectBridge>();
  http = std::make_unique<RecordingHttpClient>();
  pictures = PictureStore(std::move(dataDir));
}

}  // namespace eng
