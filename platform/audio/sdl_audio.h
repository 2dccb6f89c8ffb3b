// The SDL2_mixer backend: each playing AudioSource gets a mixer channel; mute and
// volume are applied every frame (mute silences the channel without stopping it),
// looping sources repeat until stopped. Clips (mono int16 at their own rate) are
// converted to the device's format once per clip and kept while the clip lives. A long
// clip made on demand (the music) is made and converted on a thread of its own:
// composing it takes seconds on a phone, and the frame that first plays it must not
// wait. Its sources begin, from the clip's start, at the first Update after it is
// ready. A short one (an effect) is made in the frame that plays it, and sounds at once.
//
// Open returns null when no audio device can be opened (CI, a headless box); the
// caller then uses NullAudio. Main thread only; one open backend at a time.
// Does NOT: stream music from files, or position sounds in space.
#pragma once

#include <future>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

struct Mix_Chunk;

namespace eng {

class SdlAudio final : public AudioBackend {
 public:
  // driver: an SDL audio driver name ("dummy" in tests), or empty for the default.
  // On failure returns null and puts the reason in *why.
  static std::unique_ptr<SdlAudio> Open(const std::string& driver = {}, std::string* why = nullptr);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  void OnPlay(AudioSource& source) override;
  void OnStop(AudioSource& source) override;
  void Update(double dt) override;

  // For tests: the source's mixer channel (-1: none), the mixer volume (0..128) of that
  // channel (-1: none), and whether the mixer plays it.
  [[nodiscard]] int Channel(const AudioSource& source) const { return ChannelOf(source); }
  [[nodiscard]] int ChannelVolume(const AudioSource& source) const;
  [[nodiscard]] bool ChannelPlaying(const AudioSource& source) const;
  [[nodiscard]] size_t cachedClips() const { return chunks_.size(); }
  // Clips being made on their thread now.
  [[nodiscard]] size_t clipsBeingMade() const { return making_.size(); }
  [[nodiscard]] int deviceRate() const { return rate_; }

 private:
  SdlAudio() = default;
  struct Chunk;
  Chunk* ChunkFor(const AudioClipPtr& clip);
  // A clip made on demand, on its thread: its samples and their conversion.
  struct Made {
    std::vector<int16_t> samples;
    std::vector<uint8_t> data;  // the device's format; empty when it cannot convert
  };
  struct Making {
    std::weak_ptr<AudioClip> clip;
    std::future<Made> made;
  };
  void StartMaking(const AudioClipPtr& clip);
  void FinishMade();
  // A source since its Play, and the mixer channel it holds (-1: none).
  struct Playing {
    ObjectId source;
    int channel = -1;
    bool waiting = false;  // for its clip to be made
  };
  void Begin(AudioSource& source, Playing& p, Chunk& c);
  Playing* Find(const AudioSource& source);
  const Playing* Find(const AudioSource& source) const;
  [[nodiscard]] int ChannelOf(const AudioSource& source) const;
  bool Owns(const Playing& p) const;
  void Release(Playing& p);
  void Apply(const AudioSource& source, const Playing& p);

  int rate_ = 0;
  unsigned short format_ = 0;
  int channels_ = 0;
  std::unordered_map<const AudioClip*, std::unique_ptr<Chunk>> chunks_;
  std::unordered_map<const AudioClip*, Making> making_;
  std::vector<ObjectId> owner_;  // per mixer channel: the source playing on it
  std::vector<Playing> playing_;
};

}  // namespace eng
