#include "platform/services/capture.h"

#include <chrono>
#include <optional>
#include <vector>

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
  DestroyTakenReads();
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
  Job job;
  job.files = std::move(reading.files);
  job.readMs = reading.readMs;
  if (auto colour = reading.read->OneColour()) {
    job.oneColour = *colour;  // nothing to take: the encoder needs no pixels
    reading.read.reset();
  } else if (reading.read->TakesOffMainThread()) {
    job.read = std::move(reading.read);
  } else {
    const auto start = std::chrono::steady_clock::now();
    job.screen = std::make_shared<const Image>(reading.read->Take());
    reading.read.reset();
    job.takeMs = MsSince(start);
  }
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  wake_.notify_one();
}

void ScreenCapture::DestroyTakenReads() {
  std::vector<std::unique_ptr<ScreenRead>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(taken_);
  }
  taken.clear();
}

void ScreenCapture::EndOfFrame(Renderer& renderer) {
  DestroyTakenReads();
  // In order: a later read is handed over only after the earlier ones. One the worker
  // takes goes at once: the worker waits for its fence.
  while (!reading_.empty() && (reading_.front().read->TakesOffMainThread() || reading_.front().read->Ready())) {
    HandOver(reading_.front());
    reading_.pop_front();
  }
  if (asked_.empty()) return;
  const auto start = std::chrono::steady_clock::now();
  Reading r{renderer.ReadGameViewLater(), std::move(asked_), 0};
  r.readMs = MsSince(start);
  asked_.clear();
  if (r.read->TakesOffMainThread() || r.read->Ready()) {  // the worker's, the null backend's, or a quick GPU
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
    busy_ = job.files.size();
    lock.unlock();
    WriteJob(job);
    lock.lock();
    busy_ = 0;
    if (job.read) taken_.push_back(std::move(job.read));
    if (jobs_.empty()) idle_.notify_all();
  }
}

// The worker: takes the pixels if the main thread did not, then encodes once and writes
// each file. Nothing is logged here: the log belongs to the main thread.
void ScreenCapture::WriteJob(Job& job) {
  if (job.read) {
    const auto start = std::chrono::steady_clock::now();
    job.screen = std::make_shared<const Image>(job.read->Take());
    job.takeMs = MsSince(start);
  }
  Timing t;
  t.read = job.readMs;
  t.take = job.takeMs;
  std::string failure;
  const auto encodeStart = std::chrono::steady_clock::now();
  std::optional<std::vector<uint8_t>> png;
  if (job.oneColour) {
    png = EncodeOneColourPng(job.oneColour->width, job.oneColour->height, job.oneColour->rgba, failure);
  } else if (job.screen->empty()) {
    failure = "the screen could not be read";
  } else {
    png = EncodePng(*job.screen, failure);
  }
  t.encode = MsSince(encodeStart);
  std::vector<std::string> failed;
  const auto writeStart = std::chrono::steady_clock::now();
  for (const auto& file : job.files) {
    std::string why = failure;
    if (png && WriteFile(file, *png, why)) continue;
    failed.push_back("capture: the screen capture '" + file.filename().string() + "' was not written: " + why);
  }
  t.write = MsSince(writeStart);
  job.screen.reset();
  std::lock_guard lock(mutex_);
  if (failed.size() < job.files.size()) timing_ = t;
  for (auto& m : failed) failed_.push_back(std::move(m));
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
  DestroyTakenReads();
  ReportFailures();
}

size_t ScreenCapture::inFlight() const {
  std::lock_guard lock(mutex_);
  size_t n = asked_.size() + busy_;
  for (const Reading& r : reading_) n += r.files.size();
  for (const Job& j : jobs_) n += j.files.size();
  return n;
}

ScreenCapture::Timing ScreenCapture::lastTiming() const {
  std::lock_guard lock(mutex_);
  return timing_;
}

}  // namespace eng
