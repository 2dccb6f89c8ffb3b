// Asynchronous screen capture into a picture file: asked for during a frame, the game's
// view is read once that frame is drawn (after the sequences waiting for the end of the
// frame, so everything the game shows is in it; the overlays that render hooks draw over
// it, the ads and the share panel, are not: Renderer::KeepGameView), and a worker
// thread encodes the PNG and writes it. The read itself is deferred too
// (Renderer::ReadScreenLater: with GL a fenced pixel buffer), so the frame that asks
// does not wait for the GPU. A read that brings its own context (GL with a shared one) is
// taken by the worker, which waits for its fence; the main thread pays nothing more.
// Otherwise the pixels are taken, with one copy, at the end of the first frame that finds
// the read done.
//
// The file appears whole or not at all (the write is atomic), so a caller may poll for
// it with PictureStore::Exists. A capture that fails (a refused name, a failed encode or
// write) is logged once, by the main thread between frames; nothing else reports it.
// Several captures of one frame share one read of the screen. Captures are written in
// the order they were asked for, so the last one of a name wins.
//
// Ownership: the engine's services own one; destroying it waits for the captures in
// flight to be written. Headless, the screen is the null renderer's blank frame, which is
// encoded from its one colour (ScreenRead::OneColour) without making its pixels.
// Does NOT: capture anything but the whole screen, or share its worker.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/assets/image.h"
#include "platform/render/renderer.h"
#include "platform/storage/pictures.h"

namespace eng {

class ScreenCapture {
 public:
  // Times of the last capture written, in milliseconds.
  struct Timing {
    double read = 0;    // main thread: starting the read, at the end of the capture's frame
    double take = 0;    // main thread: taking the pixels, at the end of a later frame (or the same)
    double encode = 0;  // worker: PNG encoding
    double write = 0;   // worker: the atomic write
  };

  ScreenCapture();
  ~ScreenCapture();
  ScreenCapture(const ScreenCapture&) = delete;
  ScreenCapture& operator=(const ScreenCapture&) = delete;

  // Asks for this frame's screen as a PNG picture under name in store. False (and an
  // error line) when the store refuses the name; nothing is captured then.
  bool CaptureScreenshot(const PictureStore& store, std::string_view name);

  // The engine, once the frame is drawn: hands the reads that are done to the worker,
  // then starts a read of this frame if a capture was asked for.
  void EndOfFrame(Renderer& renderer);
  // The engine, between frames: logs the captures that failed since the last call.
  void ReportFailures();
  // Blocks until every capture whose frame has ended has been written (or has failed),
  // then reports the failures. For tests, benchmarks and shutdown. A capture asked for
  // in a frame that has not ended yet still waits for that frame's end.
  void Flush();

  // A capture was asked for in this frame (its picture must be drawn).
  [[nodiscard]] bool asked() const { return !asked_.empty(); }
  // Captures asked for and not yet written.
  [[nodiscard]] size_t inFlight() const;
  [[nodiscard]] Timing lastTiming() const;

 private:
  // One screen to write under its files: its pixels taken already, its read for the
  // worker to take (a read that takes off the main thread), or its one colour.
  struct Job {
    std::shared_ptr<const Image> screen;
    std::optional<OneColourScreen> oneColour;
    std::unique_ptr<ScreenRead> read;
    std::vector<std::filesystem::path> files;
    double readMs = 0;
    double takeMs = 0;
  };
  struct Reading {
    std::unique_ptr<ScreenRead> read;
    std::vector<std::filesystem::path> files;
    double readMs = 0;
  };
  void HandOver(Reading& reading);
  void Work();
  void WriteJob(Job& job);
  // Reads the worker has taken go back to the main thread to be destroyed (they hold
  // the main context's frame target).
  void DestroyTakenReads();

  std::vector<std::filesystem::path> asked_;  // this frame's, main thread only
  std::deque<Reading> reading_;               // started, in order; main thread only
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  size_t busy_ = 0;                                 // files of the job the worker is on
  std::vector<std::unique_ptr<ScreenRead>> taken_;  // for the main thread to destroy
  std::vector<std::string> failed_;                 // messages for the main thread
  Timing timing_;
  bool stop_ = false;
  std::thread worker_;  // started with the first capture
};

}  // namespace eng
