#include "platform/audio/sdl_audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/node.h"

namespace eng {
namespace {
constexpr int kStartChannels = 16;
constexpr int kMaxChannels = 256;

// A clip made on demand up to this long (an effect: a few milliseconds to make) is made
// in the frame that plays it, so it sounds at once; a longer one (the music) on a
// thread of its own. One thread for each long clip only: a browser has few to give.
constexpr double kMadeAtOnceSeconds = 2;

AudioSource* Resolve(ObjectId id) { return dynamic_cast<AudioSource*>(internal::ObjectTable::Resolve(id)); }

bool MadeOnAThread(const AudioClip& clip) {
  return clip.samples.empty() && clip.make && clip.seconds() > kMadeAtOnceSeconds;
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
  // The chunk of `clip`'s samples, converted into `converted` (the device's format; empty
  // when SDL could not convert them, and then no chunk to play).
  static std::unique_ptr<Chunk> Of(const AudioClipPtr& clip, std::vector<uint8_t> converted) {
    auto c = std::make_unique<Chunk>();
    c->owner = clip;
    c->samples = clip->samples.size();
    c->sampleRate = clip->sampleRate;
    c->data = std::move(converted);
    if (!c->data.empty()) c->chunk = Mix_QuickLoad_RAW(c->data.data(), static_cast<Uint32>(c->data.size()));
    return c;
  }
};

std::unique_ptr<SdlAudio> SdlAudio::Open(const std::string& driver, std::string* why) {
  auto fail = [why](std::string reason) -> std::unique_ptr<SdlAudio> {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
  const int init = SDL_InitSubSystem(SDL_INIT_AUDIO);
  // The hint is needed only during the init above; resetting it keeps the choice from affecting
  // later inits.
  if (!driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (init != 0) return fail(std::string("no audio driver: ") + SDL_GetError());
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string reason = std::string("the audio device does not open: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(reason);
  }
  std::unique_ptr<SdlAudio> audio(new SdlAudio());
  // The device may open with other settings than those requested, so ChunkFor converts to what is
  // read back here.
  Mix_QuerySpec(&audio->rate_, &audio->format_, &audio->channels_);
  Mix_AllocateChannels(kStartChannels);
  audio->owner_.assign(kStartChannels, ObjectId{});
  return audio;
}

SdlAudio::~SdlAudio() {
  making_.clear();  // waits for the clips still being made
  Mix_HaltChannel(-1);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

namespace {
// The conversion of mono int16 samples into the device's format (cvt built for them);
// empty when SDL cannot convert. Any thread: it touches only its buffers.
std::vector<uint8_t> Convert(const std::vector<int16_t>& samples, SDL_AudioCVT cvt) {
  const size_t bytes = samples.size() * sizeof(int16_t);
  std::vector<uint8_t> data(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(data.data(), samples.data(), bytes);
  cvt.len = static_cast<int>(bytes);
  cvt.buf = data.data();
  if (cvt.needed != 0 && SDL_ConvertAudio(&cvt) != 0) return {};
  data.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
  return data;
}
}  // namespace

SdlAudio::Chunk* SdlAudio::ChunkFor(const AudioClipPtr& clip) {
  if (!clip || clip->sampleRate <= 0 || making_.contains(clip.get())) return nullptr;
  auto& slot = chunks_[clip.get()];
  if (slot && slot->owner.lock() == clip && slot->samples == clip->samples.size() &&
      slot->sampleRate == clip->sampleRate)
    return slot->chunk ? slot.get() : nullptr;
  // A new clip at a reused address, or one that changed: convert again. Drop expired
  // clips while here so the cache follows the scenes.
  slot.reset();
  std::erase_if(chunks_, [](const auto& kv) { return !kv.second || kv.second->owner.expired(); });
  if (clip->Samples().empty()) return nullptr;
  SDL_AudioCVT cvt;
  std::vector<uint8_t> converted;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(channels_), rate_) >= 0)
    converted = Convert(clip->samples, cvt);
  auto c = Chunk::Of(clip, std::move(converted));
  Chunk* raw = c.get();
  chunks_[clip.get()] = std::move(c);
  return raw->chunk ? raw : nullptr;
}

void SdlAudio::StartMaking(const AudioClipPtr& clip) {
  if (making_.contains(clip.get())) return;
  SDL_AudioCVT cvt;  // built here: SDL picks its converters on first use, not thread-safely
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(channels_), rate_) < 0)
    return;
  auto make = std::move(clip->make);
  clip->make = nullptr;
  making_[clip.get()] = Making{clip, std::async(std::launch::async, [make = std::move(make), cvt] {
                                 Made m{make(), {}};
                                 m.data = Convert(m.samples, cvt);
                                 return m;
                               })};
}

// Clips made since the last frame: kept as converted chunks, and their waiting sources
// begin.
void SdlAudio::FinishMade() {
  for (auto it = making_.begin(); it != making_.end();) {
    if (it->second.made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    Made made = it->second.made.get();
    const AudioClipPtr clip = it->second.clip.lock();
    it = making_.erase(it);
    if (!clip || made.samples.empty()) continue;  // gone meanwhile, or made nothing to hear
    clip->samples = std::move(made.samples);
    Chunk& chunk = *(chunks_[clip.get()] = Chunk::Of(clip, std::move(made.data)));
    if (!chunk.chunk) continue;
    for (Playing& p : playing_) {
      AudioSource* s = Resolve(p.source);
      if (p.waiting && s && s->clip == clip && s->isPlaying()) Begin(*s, p, chunk);
    }
  }
}

SdlAudio::Playing* SdlAudio::Find(const AudioSource& s) {
  auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.source == s.id(); });
  return it == playing_.end() ? nullptr : &*it;
}

const SdlAudio::Playing* SdlAudio::Find(const AudioSource& s) const { return const_cast<SdlAudio*>(this)->Find(s); }

// Fails once another source has taken the channel over, so a stale entry can't halt it or change
// its volume.
bool SdlAudio::Owns(const Playing& p) const {
  return p.channel >= 0 && static_cast<size_t>(p.channel) < owner_.size() && owner_[p.channel] == p.source;
}

int SdlAudio::ChannelOf(const AudioSource& s) const {
  const Playing* p = Find(s);
  return p && Owns(*p) ? p->channel : -1;
}

void SdlAudio::Release(Playing& p) {
  if (Owns(p)) {
    Mix_HaltChannel(p.channel);
    owner_[p.channel] = ObjectId{};
  }
  p.channel = -1;
}

void SdlAudio::Apply(const AudioSource& s, const Playing& p) {
  if (!Owns(p)) return;
  const float v = s.mute ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
  // Scales 0..1 to the mixer's range of 0..128, so a volume of 0.5 gives 64.
  Mix_Volume(p.channel, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

void SdlAudio::OnPlay(AudioSource& s) {
  Playing* p = Find(s);
  if (p) {
    Release(*p);  // Play restarts the sound
  } else {
    p = &playing_.emplace_back(Playing{s.id()});
  }
  p->waiting = false;
  if (s.clip && (MadeOnAThread(*s.clip) || making_.contains(s.clip.get()))) {
    StartMaking(s.clip);
    p->waiting = making_.contains(s.clip.get());
    if (p->waiting) return;  // begins once made; the source keeps time meanwhile
  }
  Chunk* c = ChunkFor(s.clip);
  if (!c) return;  // nothing to hear; the source still keeps time
  Begin(s, *p, *c);
}

void SdlAudio::Begin(AudioSource& s, Playing& p, Chunk& c) {
  p.waiting = false;
  int ch = Mix_PlayChannel(-1, c.chunk, s.loop ? -1 : 0);
  if (ch < 0 && static_cast<int>(owner_.size()) < kMaxChannels) {
    const int more = std::min(kMaxChannels, static_cast<int>(owner_.size()) * 2);
    Mix_AllocateChannels(more);
    owner_.resize(static_cast<size_t>(more));
    ch = Mix_PlayChannel(-1, c.chunk, s.loop ? -1 : 0);
  }
  if (ch < 0) return;
  if (static_cast<size_t>(ch) >= owner_.size()) owner_.resize(static_cast<size_t>(ch) + 1);
  owner_[ch] = s.id();
  p.channel = ch;
  Apply(s, p);
}

void SdlAudio::OnStop(AudioSource& s) {
  if (Playing* p = Find(s)) {
    Release(*p);
    playing_.erase(playing_.begin() + (p - playing_.data()));
  }
}

void SdlAudio::Update(double dt) {
  FinishMade();
  // Channels whose source is gone stop with it.
  for (size_t ch = 0; ch < owner_.size(); ++ch) {
    if (owner_[ch] == ObjectId{}) continue;
    if (!Resolve(owner_[ch])) {
      Mix_HaltChannel(static_cast<int>(ch));
      owner_[ch] = ObjectId{};
    }
  }
  std::erase_if(playing_, [&](const Playing& p) {
    AudioSource* s = Resolve(p.source);
    if (!s) return true;
    Apply(*s, p);
    s->Advance(dt);
    if (s->isPlaying()) return false;
    if (Owns(p) && !Mix_Playing(p.channel)) owner_[p.channel] = ObjectId{};
    return true;
  });
}

int SdlAudio::ChannelVolume(const AudioSource& s) const {
  const int ch = ChannelOf(s);
  return ch >= 0 ? Mix_Volume(ch, -1) : -1;
}
bool SdlAudio::ChannelPlaying(const AudioSource& s) const {
  const int ch = ChannelOf(s);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace eng
