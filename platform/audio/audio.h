// Audio sources: play, stop, mute (silences without stopping), loop, volume.
// The backend mixes them: NullAudio (headless; keeps each playing source's time) or the
// SDL2_mixer backend, which keeps its own per-source state. Clips are PCM samples made
// by content code. A source plays through the backend of its node's engine.
// Does NOT: decode sound files, stream, or place sounds in space.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace eng {

struct AudioClip {
  std::string name;
  int sampleRate = 22050;
  std::vector<int16_t> samples;  // mono
  // A long clip (the music) may be made only when a mixer first needs its samples, so a
  // headless run, which only keeps time, never pays for it; `length` is its sample
  // count meanwhile.
  std::function<std::vector<int16_t>()> make;
  size_t length = 0;
  [[nodiscard]] double seconds() const {
    const size_t n = samples.empty() ? length : samples.size();
    return sampleRate > 0 ? double(n) / sampleRate : 0;
  }
  // The samples, made first if they are made on demand.
  const std::vector<int16_t>& Samples() {
    if (samples.empty() && make) samples = make();
    make = nullptr;
    return samples;
  }
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioSource final : public Component {
 public:
  AudioClipPtr clip;
  bool mute = false;
  bool loop = false;
  float volume = 1;

  void Play();
  void Stop();
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] int playCount() const { return playCount_; }
  // Seconds since the last Play; advanced by the backend.
  [[nodiscard]] double playTime() const { return playTime_; }
  void Advance(double dt);

 protected:
  void OnActiveInHierarchyChanged() override;
  void OnDetaching() override;

 private:
  bool playing_ = false;
  int playCount_ = 0;
  double playTime_ = 0;
};

// One engine's mixer (Context::audio()); its sources tell it when they play and stop.
class AudioBackend {
 public:
  AudioBackend() = default;
  virtual ~AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;
  virtual void OnPlay(AudioSource& source) = 0;
  virtual void OnStop(AudioSource& source) = 0;
  // Called once a frame: applies mute and volume, advances time, ends finished sounds.
  virtual void Update(double dt) = 0;
};

class NullAudio final : public AudioBackend {
 public:
  void OnPlay(AudioSource& source) override;
  void OnStop(AudioSource& source) override;
  void Update(double dt) override;

 private:
  std::vector<ObjectId> playing_;
};

}  // namespace eng
