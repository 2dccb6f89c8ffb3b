// A small salon scene for the app shell's tests: the main menu (its panel at child 0,
// the two indicators), the music template with the switchboard and its eight sources,
// the ads node and the share behaviour, on an engine with the recording host services,
// the built-in test ad network, scripted input and a fresh data directory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/shell/share_updated.h"
#include "game/shell/shell_events.h"
#include "game/shell/ui_events.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/services/services.h"
#include "platform/storage/preferences.h"
#include "tests/game/audio_fixture.h"
#include "tests/platform/storage_test_support.h"

namespace shelltest {

inline constexpr float kDt = 0.02f;

inline eng::Node& BuildMusic(eng::World& w, eng::Node* parent) {
  auto& audio = audiotest::BuildMusicNode(w, parent);
  eng::Node& root = audio.node();
  for (auto [field, name] : audiotest::kSources)
    (audio.*field)->clip =
        std::make_shared<eng::AudioClip>(eng::AudioClip{name, 100, std::vector<int16_t>(50, 0), {}, 0});
  audio.bg->loop = true;
  audio.bg->Play();
  return root;
}

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() { NewRun(false); }
  ~ShellTest() override {
    engine_.reset();
    net.reset();
    ResetGameStatics();
  }

  // A fresh process on the same store and data directory.
  void NewRun(bool keepStore = true) {
    eng::Engine::Options options;
    if (engine_ && keepStore) options.preferences = engine_->SetPreferences(nullptr);
    engine_.reset();
    ResetGameStatics();
    engine_ = std::make_unique<eng::Engine>(std::move(options));
    net = std::make_unique<eng::AdNetwork>();
    net->Install(*engine_);
    engine_->input().SetSource(&input);
    engine().services().UseRecording(dir.path());
    installed = {};
    engine().services().bridge = eng::RecordingObjectBridge::WithPackages(installed);
    world().RegisterScene("Piercing", [this](eng::World& w) { BuildScene(w); });
    cap.Clear();
  }
  void Install(std::vector<std::string> packages) {
    installed = std::move(packages);
    engine().services().bridge = eng::RecordingObjectBridge::WithPackages(installed);
  }

  eng::World& world() { return engine_->world(); }
  eng::Engine& engine() { return *engine_; }

  void BuildScene(eng::World& w) {
    eng::Node& ads = w.CreateNode("Ads");
    auto& adapter = ads.AddComponent<AdsNetworkScript>();
    ads.AddComponent<Ads_Script>().ads = &adapter;

    eng::Node& menuNode = w.CreateNode("MainMenu");
    eng::Node& panelNode = w.CreateNode("MenuPanel", &menuNode);
    menu = &menuNode.AddComponent<UI_Events>();
    menu->musicTemplate = eng::Template("Music", BuildMusic);
    menu->musicOnOff = &w.CreateNode("musicOnOff", &panelNode);
    menu->adsOnOff = &w.CreateNode("adsOnOff", &panelNode);
    panel = &panelNode;
    share = &w.CreateNode("Share").AddComponent<ShareUpdated>();
    if (afterBuild) afterBuild(w);
  }

  // Loads "Piercing" and runs its first frames, past "MusicInitialization".
  void LoadSalon(int frames = 8) {
    world().LoadScene("Piercing");
    world().ApplyPendingLoad();
    for (int i = 0; i < frames; ++i) engine_->Frame(kDt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(kDt);
  }

  [[nodiscard]] std::vector<eng::Node*> MusicNodes() {
    std::vector<eng::Node*> out;
    for (auto& r : world().roots())
      if (r->name() == "Music") out.push_back(r.get());
    return out;
  }
  AudioManager& audio() { return eng::Need(AudioManager::instance, "AudioManager.instance"); }
  eng::RecordingUrlOpener& urls() { return static_cast<eng::RecordingUrlOpener&>(*engine().services().urls); }
  eng::RecordingShareSheet& sheet() { return static_cast<eng::RecordingShareSheet&>(*engine().services().share); }
  eng::RecordingObjectBridge& bridge() { return static_cast<eng::RecordingObjectBridge&>(*engine().services().bridge); }
  eng::RecordingHttpClient& http() { return static_cast<eng::RecordingHttpClient&>(*engine().services().http); }
  eng::Preferences& prefs() { return engine().preferences(); }

  storage_test::TempDir dir;
  eng::log::Capture cap{true, true};  // every repeat: tests count faults by their lines
  eng::ScriptedInput input;
  std::unique_ptr<eng::AdNetwork> net;  // the built-in test network
  std::unique_ptr<eng::Engine> engine_;
  std::vector<std::string> installed;
  std::function<void(eng::World&)> afterBuild;
  eng::Ref<UI_Events> menu;
  eng::Ref<eng::Node> panel;
  eng::Ref<ShareUpdated> share;
};

}  // namespace shelltest
