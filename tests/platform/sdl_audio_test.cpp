// The SDL2_mixer audio backend on SDL's dummy audio driver.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "platform/audio/sdl_audio.h"
#include "platform/runtime/engine.h"

namespace {

// Each test gets an engine that owns an SdlAudio opened on the dummy driver, plus one node with a
// source holding a short tone. The engine owns the backend and the world owns the source, so
// audio_ and source_ only observe them.
class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto audio = eng::SdlAudio::Open("dummy", &why);
    // Skipping in SetUp also skips the test body, so no test runs with audio_ or engine_ still
    // null.
    if (!audio) GTEST_SKIP() << "no dummy audio device: " << why;
    // The raw pointer is taken before the unique_ptr moves into the options; afterwards audio is
    // empty.
    audio_ = audio.get();
    eng::Engine::Options o;
    o.audio = std::move(audio);
    engine_ = std::make_unique<eng::Engine>(std::move(o));
    eng::Node& n = engine_->world().CreateNode("Speaker");
    source_ = &n.AddComponent<eng::AudioSource>();
    // At 22050 samples a second this is 2205 samples, or six frames of 1/60 s.
    source_->clip = Tone(0.1);
  }
  static eng::AudioClipPtr Tone(double seconds) {
    auto clip = std::make_shared<eng::AudioClip>();
    clip->sampleRate = 22050;
    clip->samples.resize(static_cast<size_t>(seconds * clip->sampleRate));
    for (size_t i = 0; i < clip->samples.size(); ++i)
      clip->samples[i] =
          static_cast<int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * double(i) / clip->sampleRate));
    return clip;
  }
  void Frames(int n) { engine_->RunFrames(n, 1.0f / 60); }
  std::unique_ptr<eng::Engine> engine_;
  eng::SdlAudio* audio_ = nullptr;
  eng::AudioSource* source_ = nullptr;
};

TEST_F(SdlAudioTest, MuteSilencesWithoutStoppingAndVolumeScales) {
  source_->loop = true;
  source_->Play();
  EXPECT_TRUE(audio_->ChannelPlaying(*source_));
  // 128 is the mixer's full volume (MIX_MAX_VOLUME), so a volume of 0.5 gives 64 below.
  EXPECT_EQ(audio_->ChannelVolume(*source_), 128);
  source_->mute = true;
  Frames(1);
  EXPECT_TRUE(audio_->ChannelPlaying(*source_));
  EXPECT_EQ(audio_->ChannelVolume(*source_), 0);
  source_->mute = false;
  source_->volume = 0.5f;
  Frames(1);
  EXPECT_EQ(audio_->ChannelVolume(*source_), 64);
  source_->Stop();
  EXPECT_FALSE(audio_->ChannelPlaying(*source_));
  EXPECT_EQ(audio_->Channel(*source_), -1);
}

TEST_F(SdlAudioTest, LoopingKeepsPlayingAndAOneShotEnds) {
  source_->loop = true;
  source_->Play();
  Frames(30);  // three times the clip
  EXPECT_TRUE(source_->isPlaying());
  source_->loop = false;
  source_->Play();
  // 12 frames are 0.2 s, twice the clip's length, so an unlooped play has run out.
  Frames(12);
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(SdlAudioTest, DestroyingTheSourceStopsItsChannel) {
  source_->loop = true;
  source_->Play();
  // The number is kept because source_ dangles once its node is destroyed; after that the mixer
  // itself is asked about the channel.
  const int channel = audio_->Channel(*source_);
  ASSERT_GE(channel, 0);
  engine_->world().DestroyImmediate(source_->node());
  Frames(1);
  EXPECT_EQ(Mix_Playing(channel), 0);
}

// A clip made on demand whose making waits for the test: the frame that plays it does
// not, the making runs on another thread, and the source begins once the clip is made.
class MadeOnDemand {
 public:
  eng::AudioClipPtr clip = std::make_shared<eng::AudioClip>();
  // Setting it lets make return; a promise can be set only once.
  std::promise<void> release;
  std::thread::id madeOn;
  explicit MadeOnDemand(size_t samples = 22050 * 3) {
    // The length is known from the start while samples is still empty.
    clip->length = samples;
    // A shared future can be copied, so the lambda that captures it can be too.
    auto go = release.get_future().share();
    // The lambda holds this, so the object must stay alive and in place until the making is over.
    clip->make = [this, go] {
      madeOn = std::this_thread::get_id();
      go.wait_for(std::chrono::seconds(10));  // made where it should not be, the test fails rather than hangs
      return std::vector<int16_t>(clip->length, 4000);
    };
  }
};

// Frames until the mixer plays the source, for a few seconds at most (the making is on
// another thread).
bool FramesUntilPlaying(eng::SdlAudio& audio, const eng::AudioSource& source, const std::function<void()>& frame) {
  // Each turn sleeps at least 1 ms, giving the other thread real time that simulated frames alone
  // would not.
  for (int i = 0; i < 5000 && !audio.ChannelPlaying(source); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return audio.ChannelPlaying(source);
}

TEST_F(SdlAudioTest, AClipMadeOnDemandIsMadeOnAnotherThreadAndItsSourceBeginsOnceMade) {
  MadeOnDemand music;
  source_->clip = music.clip;
  source_->loop = true;
  source_->Play();  // returns while the making waits
  EXPECT_EQ(audio_->clipsBeingMade(), 1u);
  Frames(3);
  EXPECT_FALSE(audio_->ChannelPlaying(*source_));
  EXPECT_TRUE(source_->isPlaying());
  EXPECT_GT(source_->playTime(), 0.0);  // it keeps time meanwhile
  music.release.set_value();
  EXPECT_TRUE(FramesUntilPlaying(*audio_, *source_, [&] { Frames(1); }));
  EXPECT_NE(music.madeOn, std::this_thread::get_id());
  EXPECT_EQ(music.clip->samples.size(), music.clip->length);
  EXPECT_EQ(audio_->clipsBeingMade(), 0u);
}

TEST_F(SdlAudioTest, AShortClipMadeOnDemandIsMadeInTheFrameThatPlaysIt) {
  MadeOnDemand effect(2205);
  // Released before Play, because the making runs on this thread and would otherwise block it
  // until the wait times out.
  effect.release.set_value();
  source_->clip = effect.clip;
  source_->Play();
  EXPECT_EQ(audio_->clipsBeingMade(), 0u);
  EXPECT_TRUE(audio_->ChannelPlaying(*source_));
  EXPECT_EQ(effect.madeOn, std::this_thread::get_id());
}

TEST_F(SdlAudioTest, ASourceStoppedWhileItsClipIsMadeStaysSilentAndAnotherSourceOfItBegins) {
  MadeOnDemand music;
  source_->clip = music.clip;
  source_->loop = true;
  source_->Play();
  // The stop comes while the making is still held back, so the finished clip finds this source no
  // longer wanting to play.
  source_->Stop();
  eng::AudioSource& other = engine_->world().CreateNode("Other").AddComponent<eng::AudioSource>();
  other.clip = music.clip;
  other.loop = true;
  other.Play();
  EXPECT_EQ(audio_->clipsBeingMade(), 1u);  // one making for both
  music.release.set_value();
  // Once the other source plays, the clip has been made, so the silence checked next is not just a
  // clip still pending.
  EXPECT_TRUE(FramesUntilPlaying(*audio_, other, [&] { Frames(1); }));
  EXPECT_FALSE(audio_->ChannelPlaying(*source_));
  EXPECT_EQ(audio_->Channel(*source_), -1);
}

}  // namespace
