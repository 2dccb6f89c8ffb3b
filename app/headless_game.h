// A whole game in one process without video: engine, ad network, content and the
// autoplay, stepped frame by frame. For tests and benchmarks that play real visits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/autoplay.h"
#include "app/trace.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"

namespace app {

class HeadlessGame {
 public:
  static constexpr int kFps = 60;
  static constexpr float kDt = 1.0f / kFps;  // the frame time unless another fps is asked for

  struct Options {
    uint64_t seed = 1;
    int visits = 1;
    bool evenTurn = true;                 // false makes the first visit a task draw, not a piercing
    int fps = kFps;                       // frames per second of the fixed frame time, like --fps
    std::string firstScene = "Piercing";  // where the game starts (as the executable does, or a level)
    std::ostream* trace = nullptr;        // when set, the lines salon --trace prints go here
  };

  // Resets every static of the game to a fresh process's (ResetGameStatics); the engine
  // has a store in memory, pictures go to a fresh temporary directory (removed with the
  // game), HTTP is a recording client that answers nothing (the probe finds the game
  // offline and no request leaves the process), and shares are recorded (the trace's
  // share lines stay).
  explicit HeadlessGame(Options options);
  HeadlessGame(uint64_t seed, int visits, bool evenTurn = true, const std::string& firstScene = "Piercing");
  ~HeadlessGame();
  HeadlessGame(const HeadlessGame&) = delete;
  HeadlessGame& operator=(const HeadlessGame&) = delete;

  // A game whose first visit draws job ("piercing", "remover"...), played up to that
  // draw: the seeds from 1 are tried in turn (the draw is random but replayable). Null
  // if none below maxSeed gives it.
  static std::unique_ptr<HeadlessGame> DrawingFirst(const std::string& job, int visits, uint64_t maxSeed = 400);

  // One frame and the autoplay's next move; false once the visits are done or stuck.
  bool Step();
  // Plays until the visits have reached their restart; false if one got stuck.
  bool Play();

  [[nodiscard]] eng::Engine& engine() { return *engine_; }
  [[nodiscard]] Autoplay& player() { return *player_; }
  [[nodiscard]] eng::AdNetwork& ads() { return ads_; }
  [[nodiscard]] const std::filesystem::path& pictureDir() const { return pictureDir_; }
  // The job the director drew for the latest visit ("" before the first StartGame).
  [[nodiscard]] const std::string& job() const { return job_; }
  [[nodiscard]] int customer() const { return customer_; }
  [[nodiscard]] uint64_t seed() const { return seed_; }
  [[nodiscard]] float dt() const { return dt_; }
  // Posts whose like counter has run to its end, and the last one's figures.
  [[nodiscard]] int posts() const { return posts_; }
  [[nodiscard]] const std::string& postName() const { return postName_; }
  [[nodiscard]] int postLikes() const { return postLikes_; }

 private:
  std::filesystem::path pictureDir_;  // outlives the engine: its capture worker writes here
  std::optional<Trace> trace_;        // outlives the engine: the last log lines of its shutdown
  eng::AdNetwork ads_;                // outlives the engine: the scene's ad views unbind from it
  std::unique_ptr<eng::Engine> engine_;
  std::optional<Autoplay> player_;
  std::string job_;
  int customer_ = -1;
  uint64_t seed_;
  float dt_;
  int posts_ = 0;
  std::string postName_;
  int postLikes_ = 0;
};

}  // namespace app
