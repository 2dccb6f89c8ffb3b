/*
 * Keeps each source's play state and clock and tells the engine's backend when it starts or stops;
 * NullAudio advances its listed sources by time alone, dropping those that ended or no longer
 * exist.
 */
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/core/context.h"
#include "platform/core/node.h"

namespace eng {

void AudioSource::Play() {
  playing_ = true;
  playTime_ = 0;
  ++playCount_;
  ctx().audio().OnPlay(*this);
}

void AudioSource::Stop() {
  if (!playing_) return;
  playing_ = false;
  ctx().audio().OnStop(*this);
}

void AudioSource::Advance(double dt) {
  if (!playing_) return;
  playTime_ += dt;
  // Clears the flag without calling Stop, so the backend's list isn't changed while its Update
  // walks it. A source without a clip runs until stopped.
  if (!loop && clip && playTime_ >= clip->seconds()) playing_ = false;
}

void AudioSource::OnActiveInHierarchyChanged() {
  if (!node().activeInHierarchy()) Stop();
}

void AudioSource::OnDetaching() { Stop(); }

void NullAudio::OnPlay(AudioSource& s) {
  if (std::find(playing_.begin(), playing_.end(), s.id()) == playing_.end()) playing_.push_back(s.id());
}
void NullAudio::OnStop(AudioSource& s) { std::erase(playing_, s.id()); }

void NullAudio::Update(double dt) {
  std::erase_if(playing_, [dt](ObjectId id) {
    auto* s = static_cast<AudioSource*>(internal::ObjectTable::Resolve(id));
    if (!s) return true;
    s->Advance(dt);
    return !s->isPlaying();
  });
}

}  // namespace eng
