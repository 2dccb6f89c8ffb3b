#include "platform/services/capture.h"

#include <chrono>

#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/storage/files.h"
#include "platform/storage/png.h"

namespace eng {
namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

ScreenCapture::ScreenCapture() = default;

ScreenCapture::~ScreenCapture() {
  for (Reading& r : reading_) HandOver(r);  // the renderer still lives (the engine drops services first)
  reading_.clear();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Main thread again: what failed is still worth a line.
  for (const std::string& m : failed_) log::Error(m);
}

bool ScreenCapture::CaptureScreenshot(const PictureStore& store, std::string_view name) {
  auto file = store.PathFor(name);
  if (!file) return false;
  asked_.push_back(std::move(*file));
  return true;
}

void ScreenCapture::HandOver(Reading& reading) {
  const auto start = std::chrono::steady_clock::now();
  auto screen = std::make_shared<const Image>(reading.read->Take());
  reading.read.reset();
  const double takeMs = MsSince(start);
  {
    std::lock_guard lock(mutex_);
    for (auto& file : reading.files) jobs_.push_back({screen, std::move(file), reading.readMs, takeMs});
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

void ScreenCapture::EndOfFrame(Renderer& renderer) {
  // In order: a later read is handed over only after the earlier ones.
  while (!reading_.empty() && reading_.front().read->Ready()) {
    HandOver(reading_.front());
    reading_.pop_front();
  }
  if (asked_.empty()) return;
  const auto start = std::chrono::steady_clock::now();
  Reading r{renderer.ReadScreenLater(), std::move(asked_), 0};
  r.readMs = MsSince(start);
  asked_.clear();
  if (r.read->Ready()) {  // the null backend's, or a GPU that was quick
    HandOver(r);
  } else {
    reading_.push_back(std::move(r));
  }
}

void ScreenCapture::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything asked for is written
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    ++busy_;
    lock.unlock();

    Timing t;
    t.read = job.readMs;
    t.take = job.takeMs;
    std::string failure;
    const auto encodeStart = std::chrono::steady_clock::now();
    // Encoded here without logging: the log belongs to the main thread.
    auto png = EncodePng(*job.screen, failure);
    t.encode = MsSince(encodeStart);
    const auto writeStart = std::chrono::steady_clock::now();
    if (png && !WriteFile(job.file, *png, failure)) png.reset();
    t.write = MsSince(writeStart);
    job.screen.reset();

    lock.lock();
    --busy_;
    if (png) {
      timing_ = t;
    } else {
      failed_.push_back("capture: the screen capture '" + job.file.filename().string() + "' was not written: " + failure);
    }
    if (jobs_.empty() && busy_ == 0) idle_.notify_all();
  }
}

void ScreenCapture::ReportFailures() {
  std::vector<std::string> failed;
  {
    std::lock_guard lock(mutex_);
    failed.swap(failed_);
  }
  for (const std::string& m : failed) log::Error(m);
}

void ScreenCapture::Flush() {
  for (Reading& r : reading_) HandOver(r);
  reading_.clear();
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  }
  ReportFailures();
}

size_t ScreenCapture::inFlight() const {
  std::lock_guard lock(mutex_);
  size_t reading = 0;
  for (const Reading& r : reading_) reading += r.files.size();
  return asked_.size() + reading + jobs_.size() + busy_;
}

ScreenCapture::Timing ScreenCapture::lastTiming() const {
  std::lock_guard lock(mutex_);
  return timing_;
}

}  // namespace eng
