// Pictures into the private data directory and out through the share sheet.
//
// The share route writes the given picture (or asks for a capture of the screen) under
// ScreenshotName and shares it with the game's text and store link; the snapshot route
// reads the finished frame and shares it under a date-stamped name. A capture reaches
// the disk later than the call (the platform writes it off the main thread), so both
// routes poll for the file every 0.05 s and open the share sheet once it is there.
// Does NOT: learn whether the player shared, or stop polling for a capture that failed
// (the capture logs that once; the poll ends with the node).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"

class ShareUpdated : public eng::Behaviour {
  ENG_BEHAVIOUR(ShareUpdated)
 public:
  std::string ScreenshotName = "screenshot.png";

  static inline eng::Ref<ShareUpdated> instance;
  static void ResetStaticState() { instance.reset(); }

  static constexpr double kPollSeconds = 0.05;
  static constexpr const char* kShareText = "Your body is an empty canvas so, decorate!";
  static constexpr const char* kSnapshotSubject = "Subject goes here";
  static constexpr const char* kSnapshotText = "Hello world!";

  [[nodiscard]] float width() const;
  [[nodiscard]] float height() const;
  // The store link of the last share route call.
  [[nodiscard]] const std::string& storeLink() const { return url; }

  void Start() override { instance = this; }
  void ShareScreenshotWithText(const std::shared_ptr<eng::Image>& texture);
  void Screenshot();
  eng::Sequence GetScreenshot();
  void Clear_SavedScreenShots();

  // "dd-MM-yyyy_HH:mm:ss" of the local time now, then "_" and ScreenshotName.
  [[nodiscard]] std::string SnapshotName() const;

  static void Bind(eng::ClassBinder<ShareUpdated>& b) {
    b.Method("Screenshot", &ShareUpdated::Screenshot);
    b.Method("Clear_SavedScreenShots", &ShareUpdated::Clear_SavedScreenShots);
    b.Sequence("GetScreenshot", &ShareUpdated::GetScreenshot);
  }

 private:
  eng::Sequence delayedShare(std::filesystem::path path);
  eng::Sequence DelayedShare_Image(std::filesystem::path path);
  void Save_Screenshot(const eng::Image& image);
  void ShareSheet_Image(const std::filesystem::path& path);

  std::string url;
};
