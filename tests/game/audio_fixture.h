// The sound manager's source fields with the node names the scenes give them, and a
// "Music" node that fills every one, for fixtures that need the game's sounds.
#pragma once

#include <iterator>
#include <utility>

#include "game/shell/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace audiotest {

using SourceField = eng::Ref<eng::AudioSource> AudioManager::*;

inline constexpr std::pair<SourceField, const char*> kSources[] = {
    {&AudioManager::click, "click"},
    {&AudioManager::bg, "bg"},
    {&AudioManager::completion, "completion"},
    {&AudioManager::pinPoint, "pinPoint"},
    {&AudioManager::snapshot, "snapshot"},
    {&AudioManager::niddle, "niddle"},
    {&AudioManager::pick, "pick"},
    {&AudioManager::spray, "spray"},
};

// A "Music" node with the manager and one child source per field.
inline AudioManager& BuildMusicNode(eng::World& w, eng::Node* parent = nullptr) {
  eng::Node& root = w.CreateNode("Music", parent);
  auto& audio = root.AddComponent<AudioManager>();
  for (auto [field, name] : kSources) audio.*field = &w.CreateNode(name, &root).AddComponent<eng::AudioSource>();
  return audio;
}

}  // namespace audiotest
