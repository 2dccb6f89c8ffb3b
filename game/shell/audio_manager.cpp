/*
 * Plays the short effects and mutes the sources. Callers go through the static Play, which finds
 * the started manager in `instance` and runs the chosen effect method under the world's guard;
 * that method leads to PlayIfSoundOn, which checks the stored setting and then the source. Muting
 * is separate: it sets the sources' mute flags and does not touch the setting.
 */
#include "game/shell/audio_manager.h"

#include <string>
#include <utility>

#include "game/state/global_values.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

void AudioManager::Start() {
  instance = this;
  // Keeps the node across scene loads, so `instance` stays usable from later scenes.
  node().world().DontDestroyOnLoad(node());
}

void AudioManager::MuteManagement(bool _Value) {
  const std::pair<const char*, eng::Ref<eng::AudioSource>*> sources[] = {
      {"spray", &spray},
      {"pick", &pick},
      {"niddle", &niddle},
      {"snapshot", &snapshot},
      {"pinPoint", &pinPoint},
      {"completion", &completion},
      {"bg", &bg},
      {"click", &click},
  };
  // A hole in the scene must not leave the sources half muted: set every source there
  // is, then report the missing ones.
  std::string missing;
  // With niddle and bg unset, the other six sources are set and the error lists "niddle, bg".
  for (auto& [field, source] : sources) {
    if (eng::AudioSource* s = source->get()) {
      s->mute = _Value;
    } else {
      missing += missing.empty() ? field : std::string(", ") + field;
    }
  }
  if (!missing.empty()) throw eng::SetupError("audio sources not set: " + missing);
}

void AudioManager::PlayIfSoundOn(const eng::Ref<eng::AudioSource>& source, const char* field) {
  // Read on each call, so a changed setting counts from the next effect. It comes before the
  // source check: with sound off, an unset source goes unreported.
  if (GlobalValues::IsMusicOn(ctx()) == 0) return;
  eng::AudioSource* s = source.get();
  if (!s) throw eng::SetupError(std::string("audio source ") + field + " is not set");
  s->Play();
}

void AudioManager::Play(void (AudioManager::*effect)()) {
  AudioManager* audio = instance.get();
  if (!audio) {
    eng::log::Error("AudioManager: no switchboard yet (AudioManager.instance is empty); the sound is skipped");
    return;
  }
  audio->node().world().Guard(audio, "sound", [&] { (audio->*effect)(); });
}

void AudioManager::ClickSound() { PlayIfSoundOn(click, "click"); }
void AudioManager::CompletionSound() { PlayIfSoundOn(completion, "completion"); }
void AudioManager::PinPointSound() { PlayIfSoundOn(pinPoint, "pinPoint"); }
void AudioManager::SnapShotSound() { PlayIfSoundOn(snapshot, "snapshot"); }
void AudioManager::NiddleSound() { PlayIfSoundOn(niddle, "niddle"); }
void AudioManager::PickSound() { PlayIfSoundOn(pick, "pick"); }
void AudioManager::SpraySound() { PlayIfSoundOn(spray, "spray"); }
