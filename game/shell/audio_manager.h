// The sound switchboard on the music node: plays the short effects while sound is on
// and mutes or unmutes every source, background music included.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/behaviour.h"

class AudioManager : public eng::Behaviour {
  ENG_BEHAVIOUR(AudioManager)
 public:
  eng::Ref<eng::AudioSource> click, bg, completion, pinPoint, snapshot, niddle, pick, spray;

  static inline eng::Ref<AudioManager> instance;
  static void ResetStaticState() { instance.reset(); }

  void Start() override;
  // true silences all eight sources without stopping them.
  void MuteManagement(bool _Value);
  void ClickSound();
  void CompletionSound();
  void PinPointSound();
  void SnapShotSound();
  void NiddleSound();
  void PickSound();
  void SpraySound();

  // Plays one effect through `instance`. A missing switchboard or source is logged and
  // the caller goes on: a sound never holds up the work that asked for it.
  static void Play(void (AudioManager::*effect)());

  static void Bind(eng::ClassBinder<AudioManager>& b) {
    b.Method("MuteManagement", &AudioManager::MuteManagement);
    b.Method("ClickSound", &AudioManager::ClickSound);
    b.Method("CompletionSound", &AudioManager::CompletionSound);
    b.Method("PinPointSound", &AudioManager::PinPointSound);
    b.Method("SnapShotSound", &AudioManager::SnapShotSound);
    b.Method("NiddleSound", &AudioManager::NiddleSound);
    b.Method("PickSound", &AudioManager::PickSound);
    b.Method("SpraySound", &AudioManager::SpraySound);
  }

 private:
  // Plays the source while the stored sound setting is on.
  void PlayIfSoundOn(const eng::Ref<eng::AudioSource>& source, const char* field);
};
