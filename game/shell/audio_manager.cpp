#include "game/shell/audio_manager.h"

#include "game/state/global_values.h"
#include "platform/core/node.h"
#include "platform/core/world.h"

void AudioManager::Start() {
  instance = this;
  node().world().DontDestroyOnLoad(node());
}

void AudioManager::MuteManagement(bool _Value) {
  for (auto* source : {&spray, &pick, &niddle, &snapshot, &pinPoint, &completion, &bg, &click}) (*source)->mute = _Value;
}

void AudioManager::PlayIfSoundOn(const eng::Ref<eng::AudioSource>& source) {
  if (GlobalValues::IsMusicOn() != 0) source->Play();
}

void AudioManager::ClickSound() { PlayIfSoundOn(click); }
void AudioManager::CompletionSound() { PlayIfSoundOn(completion); }
void AudioManager::PinPointSound() { PlayIfSoundOn(pinPoint); }
void AudioManager::SnapShotSound() { PlayIfSoundOn(snapshot); }
void AudioManager::NiddleSound() { PlayIfSoundOn(niddle); }
void AudioManager::PickSound() { PlayIfSoundOn(pick); }
void AudioManager::SpraySound() { PlayIfSoundOn(spray); }
