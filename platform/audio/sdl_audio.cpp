#include "platform/audio/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/node.h"

namespace eng {
namespace {
constexpr int kStartChannels = 16;
constexpr int kMaxChannels = 256;

AudioSource* Resolve(ObjectId id) {
  return dynamic_cast<AudioSource*>(internal::ObjectTable::Resolve(id));
}
}  // namespace

struct SdlAudio::Chunk {
  std::weak_ptr<AudioClip> owner;
  size_t samples = 0;
  int sampleRate = 0;
  std::vector<uint8_t> data;  // the device's format; the chunk points into it
  Mix_Chunk* chunk = nullptr;
  ~Chunk() {
    if (chunk) Mix_FreeChunk(chunk);  // halts channels still playing it
  }
};

std::unique_ptr<SdlAudio> SdlAudio::Open(const std::string& driver, std::string* why) {
  auto fail = [why](std::string reason) -> std::unique_ptr<SdlAudio> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (!driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (init != 0) return fail(std::string("no audio driver: ") + SDL_GetError());
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string reason = std::string("the audio device does not open: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(reason);
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  Mix_QuerySpec(&audio->rate_, &audio->format_, &audio->channels_);
  Mix_AllocateChannels(kStartChannels);
  audio->owner_.assign(kStartChannels, ObjectId{});
  return audio;
}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  for (ObjectId id : playing_)
    if (AudioSource* s = Resolve(id)) s->channel = -1;
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudio::Chunk* SdlAudio::ChunkFor(const AudioClipPtr& clip) {
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return nullptr;
  auto& slot = chunks_[clip.get()];
  if (slot && slot->owner.lock() == clip && slot->samples == clip->samples.size() && slot->sampleRate == clip->sampleRate)
    return slot->chunk ? slot.get() : nullptr;
  // A new clip at a reused address, or one that changed: convert again. Drop expired
  // clips while here so the cache follows the scenes.
  slot.reset();
  std::erase_if(chunks_, [](const auto& kv) { return !kv.second || kv.second->owner.expired(); });
  auto c = std::make_unique<Chunk>();
  c->owner = clip;
  c->samples = clip->samples.size();
  c->sampleRate = clip->sampleRate;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(channels_), rate_) >= 0) {
    const size_t bytes = clip->samples.size() * sizeof(int16_t);
    cvt.len = static_cast<int>(bytes);
    c->data.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c->data.data(), clip->samples.data(), bytes);
    cvt.buf = c->data.data();
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      c->data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
      c->chunk = Mix_QuickLoad_RAW(c->data.data(), static_cast<Uint32>(c->data.size()));
    }
  }
  Chunk* raw = c.get();
  chunks_[clip.get()] = std::move(c);
  return raw->chunk ? raw : nullptr;
}

bool SdlAudio::Owns(const AudioSource& s) const {
  return s.channel >= 0 && static_cast<size_t>(s.channel) < owner_.size() && owner_[s.channel] == s.id();
}

void SdlAudio::Release(AudioSource& s) {
  if (Owns(s)) {
    Mix_HaltChannel(s.channel);
    owner_[s.channel] = ObjectId{};
  }
  s.channel = -1;
}

void SdlAudio::Apply(AudioSource& s) {
  if (!Owns(s)) return;
  const float v = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  Mix_Volume(s.channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void SdlAudio::OnPlay(AudioSource& s) {
  Release(s);  // Play restarts the sound
  if (std::find(playing_.begin(), playing_.end(), s.id()) == playing_.end()) playing_.push_back(s.id());
  Chunk* c = ChunkFor(s.clip);
  if (!c) return;  // nothing to hear; the source still keeps time
  int ch = Mix_PlayChannel(-1, c->chunk, s.loop ? -1 : 0);
  if (ch < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
    const int more = std::min(kMaxChannels, static_cast<int>(owner_.size()) * 2);
    Mix_AllocateChannels(more);
    owner_.resize(static_cast<size_t>(more));
    ch = Mix_PlayChannel(-1, c->chunk, s.loop ? -1 : 0);
  }
  if (ch < 0) return;
  if (static_cast<size_t>(ch) >= owner_.size()) owner_.resize(static_cast<size_t>(ch) + 1);
  owner_[ch] = s.id();
  s.channel = ch;
  Apply(s);
}

void SdlAudio::OnStop(AudioSource& s) {
  Release(s);
  std::erase(playing_, s.id());
}

void SdlAudio::Update(double dt) {
  // Channels whose source is gone stop with it.
  for (size_t ch = 0; ch < owner_.size(); ++ch) {
    if (owner_[ch] == ObjectId{}) continue;
    if (!Resolve(owner_[ch])) {
      Mix_HaltChannel(static_cast<int>(ch));
      owner_[ch] = ObjectId{};
    }
  }
  std::erase_if(playing_, [&](ObjectId id) {
    AudioSource* s = Resolve(id);
    if (!s) return true;
    Apply(*s);
    s->Advance(dt);
    if (s->isPlaying()) return false;
    if (Owns(*s) && !Mix_Playing(s->channel)) owner_[s->channel] = ObjectId{};
    if (!Owns(*s)) s->channel = -1;
    return true;
  });
}

int SdlAudio::ChannelVolume(const AudioSource& s) const { return Owns(s) ? Mix_Volume(s.channel, -1) : -1; }
bool SdlAudio::ChannelPlaying(const AudioSource& s) const { return Owns(s) && Mix_Playing(s.channel) != 0; }

}  // namespace eng
