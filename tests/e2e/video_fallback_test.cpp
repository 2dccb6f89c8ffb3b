// A video module that cannot be had (missing, not a library, no entry point) is logged
// and the run goes on headless: the same run, the same trace, but for that one line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/platform/http_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVideoModule = "libsalon_video.so";
constexpr const char* kNetModule = "libsalon_net.so";

// Links (or copies) a build file into dir: the game finds its modules beside the
// executable's own path, so a linked executable sees only what dir holds.
void Place(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct BrokenModule {
  const char* name;
  // What stands in dir where the video module would be.
  void (*make)(const fs::path& dir);
  const char* why;  // in the logged reason
};

void NoModule(const fs::path&) {}
void NotALibrary(const fs::path& dir) { std::ofstream(dir / kVideoModule) << "not a shared library\n"; }
// A real library without the video entry point: the network module under the video's name.
void NoEntryPoint(const fs::path& dir) { Place(fs::path(SALON_EXE).parent_path() / kNetModule, dir / kVideoModule); }

const BrokenModule kBroken[] = {
    {"Missing", NoModule, "the module does not load"},
    {"NotALibrary", NotALibrary, "the module does not load"},
    {"NoEntryPoint", NoEntryPoint, "has no entry point salon_open_video"},
};

class VideoFallback : public ::testing::TestWithParam<BrokenModule> {
 protected:
  void SetUp() override {
    // Beside the build's own executable, so a hard link stays on one file system.
    dir_ = fs::path(SALON_EXE).parent_path() /
           ("video_fallback_" + std::string(GetParam().name) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Place(SALON_EXE, dir_ / "salon");
    Place(fs::path(SALON_EXE).parent_path() / kNetModule, dir_ / kNetModule);  // the probe's client
    GetParam().make(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

std::vector<std::string> Without(std::vector<std::string> lines, const std::string& line) {
  lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
  return lines;
}

TEST_P(VideoFallback, IsLoggedAndTheRunGoesOnHeadless) {
  // The unlock's probe asks a closed local port, so both runs stay off the network.
  const std::string args = "--autoplay 1 --seed 3 --trace --probe-url " + http_test::ClosedPortUrl();
  // One data directory for both, fresh each time: the trace names it.
  const fs::path data = dir_ / "data";
  const e2e::GameRun headless = e2e::PlaySalon(args, data);
  ASSERT_EQ(headless.exitCode, 0) << headless.errors;
  fs::remove_all(data);

  const e2e::GameRun run = e2e::PlayProgram(dir_ / "salon", "--video offscreen " + args, data);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  const auto logged = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& l) {
    return l.starts_with("log error Video (offscreen) is not available, running headless: ");
  });
  ASSERT_NE(logged, run.lines.end()) << "no line saying the run goes on headless";
  EXPECT_THAT(*logged, ::testing::HasSubstr(GetParam().why));
  EXPECT_EQ(Without(run.lines, *logged), headless.lines) << "the run differs from a headless one";
}

INSTANTIATE_TEST_SUITE_P(Modules, VideoFallback, ::testing::ValuesIn(kBroken),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
