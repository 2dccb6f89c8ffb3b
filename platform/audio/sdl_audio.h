// The SDL2_mixer backend: each playing AudioSource gets a mixer channel; mute and
// volume are applied every frame (mute silences the channel without stopping it),
// looping sources repeat until stopped. Clips (mono int16 at their own rate) are
// converted to the device's format once per clip and kept while the clip lives.
//
// Open returns null when no audio device can be opened (CI, a headless box); the
// caller then uses NullAudio. Main thread only; one open backend at a time.
// Does NOT: stream music from files, or position sounds in space.
#pragma once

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
  [[nodiscard]] int deviceRate() const { return rate_; }

 private:
  SdlAudio() = default;
  struct Chunk;
  Chunk* ChunkFor(const AudioClipPtr& clip);
  // A source since its Play, and the mixer channel it holds (-1: none).
  struct Playing {
    ObjectId source;
    int channel = -1;
  };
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
  std::vector<ObjectId> owner_;  // per mixer channel: the source playing on it
  std::vector<Playing> playing_;
};

}  // namespace eng
