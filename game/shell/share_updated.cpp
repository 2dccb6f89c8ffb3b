#include "game/shell/share_updated.h"

#include <ctime>

#include "game/shell/ui_events.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/services/services.h"
#include "platform/storage/files.h"

float ShareUpdated::width() const { return static_cast<float>(ctx().screen().width); }
float ShareUpdated::height() const { return static_cast<float>(ctx().screen().height); }

namespace {
// A refused name has no path (the store logs it once); its poll then waits for good.
bool Written(const std::filesystem::path& path) { return !path.empty() && eng::FileExists(path); }
}  // namespace

void ShareUpdated::ShareScreenshotWithText(const std::shared_ptr<eng::Image>& texture) {
  url = UI_Events::StorePageUrl(ctx());
  const eng::PictureStore& pictures = ctx().services().pictures;
  std::filesystem::path path = pictures.PathFor(ScreenshotName).value_or(std::filesystem::path());
  if (!path.empty()) {
    // An earlier picture must not satisfy this share's poll: one that cannot be removed
    // (a read-only directory) leaves this share with no file to wait for, as a refused
    // name does, rather than share the old picture.
    if (!pictures.Delete(ScreenshotName)) {
      path.clear();
    } else if (!texture || texture->empty()) {
      ctx().services().CaptureScreenshot(ScreenshotName);
    } else {
      pictures.Write(ScreenshotName, *texture);
    }
  }
  StartCoroutine(delayedShare(path), "delayedShare");
}

// The path is taken by value because the coroutine outlives the caller's local variable.
eng::Sequence ShareUpdated::delayedShare(std::filesystem::path path) {
  while (!Written(path)) co_await eng::WaitSeconds{kPollSeconds};
  ctx().services().share->Open(eng::ShareRequest{}
                                   .AddFile(path)
                                   .SetSubject(ctx().services().app.productName)
                                   .SetText(std::string(kShareText) + "\n" + url + "\n"));
}

void ShareUpdated::Screenshot() { StartCoroutine(GetScreenshot(), "GetScreenshot"); }

eng::Sequence ShareUpdated::GetScreenshot() {
  ctx().DrawThisFrame();  // read below, so drawn even when nobody would see it
  co_await eng::EndOfFrame{};
  const int w = static_cast<int>(width()), h = static_cast<int>(height());
  eng::Renderer& renderer = ctx().renderer();
  // The screen, whatever target a camera left active.
  const auto previous = renderer.SetActiveTarget(nullptr);
  eng::Image image = renderer.ReadPixels(0, 0, w, h);
  renderer.SetActiveTarget(previous);
  Save_Screenshot(image);
}

std::string ShareUpdated::SnapshotName() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The stamp takes 19 characters and a terminator, so 32 bytes are enough.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%d-%m-%Y_%H:%M:%S", &local);
  return std::string(stamp) + "_" + ScreenshotName;
}

void ShareUpdated::Save_Screenshot(const eng::Image& image) {
  const std::string name = SnapshotName();
  const eng::PictureStore& pictures = ctx().services().pictures;
  std::filesystem::path path = pictures.PathFor(name).value_or(std::filesystem::path());
  // A failed write must not share a file of the same name left from before.
  if (!path.empty() && !pictures.Write(name, image)) path.clear();
  StartCoroutine(DelayedShare_Image(path), "DelayedShare_Image");
}

eng::Sequence ShareUpdated::DelayedShare_Image(std::filesystem::path path) {
  while (!Written(path)) co_await eng::WaitSeconds{kPollSeconds};
  ShareSheet_Image(path);
}

void ShareUpdated::ShareSheet_Image(const std::filesystem::path& path) {
  ctx().services().share->Open(eng::ShareRequest{}.AddFile(path).SetSubject(kSnapshotSubject).SetText(kSnapshotText));
}

void ShareUpdated::Clear_SavedScreenShots() {
  const eng::PictureStore& pictures = ctx().services().pictures;
  // The pattern matches the fixed name and the stamped ones alike, since both end in
  // ScreenshotName, "screenshot.png" by default. Other PNG files in the store go too.
  for (const std::string& name : pictures.List("*.png")) pictures.Delete(name);
}
