// The SDL2_mixer audio backend on SDL's dummy audio driver.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "platform/audio/sdl_audio.h"
#include "platform/runtime/engine.h"

namespace {

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    auto audio = eng::SdlAudio::Open("dummy", &why);
    if (!audio) GTEST_SKIP() << "no dummy audio device: " << why;
    audio_ = audio.get();
    eng::Engine::Options o;
    o.audio = std::move(audio);
    engine_ = std::make_unique<eng::Engine>(std::move(o));
    eng::Node& n = engine_->world().CreateNode("Speaker");
    source_ = &n.AddComponent<eng::AudioSource>();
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
  Frames(12);
  EXPECT_FALSE(source_->isPlaying());
}

TEST_F(SdlAudioTest, DestroyingTheSourceStopsItsChannel) {
  source_->loop = true;
  source_->Play();
  const int channel = audio_->Channel(*source_);
  ASSERT_GE(channel, 0);
  engine_->world().DestroyImmediate(source_->node());
  Frames(1);
  EXPECT_EQ(Mix_Playing(channel), 0);
}

}  // namespace
