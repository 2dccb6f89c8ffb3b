/*
 * Runs the game without a window by joining an engine, recording services, an ad network, the
 * content and an autoplay. The constructor connects them before the first scene loads; Step or
 * Play then advances engine and autoplay together, while static event hooks bring drawn jobs and
 * finished posts back into this object. Those hooks and the game's statics belong to the whole
 * process, so two of these games must not live at once: building one takes over the hooks and
 * destroying one clears them.
 */
#include "app/headless_game.h"

#include <cstdlib>
#include <system_error>

#include "content/content.h"
#include "game/levels/level_events.h"
#include "game/salon/manager.h"
#include "game/salon/visit_events.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/services/services.h"

namespace app {
namespace {
constexpr double kGameSecondsPerVisit = 120;

// mkdtemp writes the name it chose over the X's in the string itself, so the pattern is the real
// path afterwards. On failure the path is empty, which the destructor takes as nothing to delete.
std::filesystem::path FreshPictureDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "salon-pictures-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    eng::log::Error("headless game: no temporary directory for pictures; they are refused");
    return {};
  }
  return pattern;
}
}  // namespace

HeadlessGame::HeadlessGame(uint64_t seed, int visits, bool evenTurn, const std::string& firstScene)
    : HeadlessGame(Options{.seed = seed, .visits = visits, .evenTurn = evenTurn, .firstScene = firstScene}) {}

HeadlessGame::HeadlessGame(Options options) : seed_(options.seed), dt_(1.0f / static_cast<float>(options.fps)) {
  ResetGameStatics();
  // Has to follow the reset, which puts the statics back to their starting values.
  Manager::isEvenTurn = options.evenTurn;
  // Built before the engine, so what the engine logs while starting is traced too.
  if (options.trace) trace_.emplace(*options.trace);
  eng::Engine::Options engineOptions;
  engineOptions.seed = options.seed;
  engine_ = std::make_unique<eng::Engine>(std::move(engineOptions));
  pictureDir_ = FreshPictureDir();
  engine_->services().pictures = eng::PictureStore(pictureDir_);
  engine_->services().http = std::make_unique<eng::RecordingHttpClient>();
  // Kept, not logged: the log line would name the temporary directory, which differs by run.
  engine_->services().share = std::make_unique<eng::RecordingShareSheet>();
  ads_.Install(*engine_);
  content::RegisterContent(engine_->world());
  if (trace_) trace_->Attach(engine_->world());
  player_.emplace(*engine_, options.visits, kGameSecondsPerVisit);
  player_->closeButton = [this]() -> std::optional<eng::Vec2> {
    if (!ads_.IsInterstitialShowing()) return std::nullopt;
    return ads_.CloseButtonRect(engine_->screen()).center();
  };
  engine_->input().SetSource(&player_->input());
  VisitEvents::onVisit = [this](int customer, std::string_view job) {
    if (trace_) trace_->Visit(customer, job);
    customer_ = customer;
    job_ = job;
    player_->OnVisit(job_);
  };
  VisitEvents::onComplete = [this] {
    if (trace_) trace_->Complete();
  };
  LevelEvents::onLevelDone = [this](int level) {
    if (trace_) trace_->LevelDone(level);
  };
  VisitEvents::onPost = [this](const std::string& name, int likes) {
    if (trace_) trace_->Post(name, likes);
    ++posts_;
    postName_ = name;
    postLikes_ = likes;
    player_->OnPost();
  };
  // Registered before the load below, so the first scene is reported to the autoplay as well.
  engine_->world().OnSceneLoaded([this](const std::string&) { player_->OnSceneLoaded(); });
  engine_->world().LoadScene(options.firstScene);
  engine_->world().ApplyPendingLoad();
}

HeadlessGame::~HeadlessGame() {
  // The hooks hold this object's address, so they go first. The directory is deleted after the
  // engine, or a late picture could still be written into it.
  VisitEvents::Reset();
  LevelEvents::Reset();
  engine_.reset();
  std::error_code ignored;
  if (!pictureDir_.empty()) std::filesystem::remove_all(pictureDir_, ignored);
}

std::unique_ptr<HeadlessGame> HeadlessGame::DrawingFirst(const std::string& job, int visits, uint64_t maxSeed) {
  // The first visit of a process is a piercing; a task draw needs the alternation's other turn.
  const bool evenTurn = job == "piercing";
  // Each unsuitable game is destroyed at the end of its pass, before the next one sets the shared
  // hooks. The default limit of 400 tries seeds 1 to 399.
  for (uint64_t seed = 1; seed < maxSeed; ++seed) {
    auto g = std::make_unique<HeadlessGame>(seed, visits, evenTurn);
    while (g->job().empty() && g->Step()) {
    }
    if (g->job() == job) return g;
  }
  return nullptr;
}

bool HeadlessGame::Step() {
  // The engine goes first, so the autoplay decides on the state this frame produced.
  engine_->Frame(dt_);
  player_->Step();
  return !player_->done() && !player_->failed();
}

bool HeadlessGame::Play() {
  while (Step()) {
  }
  return player_->done();
}

}  // namespace app
