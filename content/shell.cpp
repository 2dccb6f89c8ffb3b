/*
 * Builds the sound and ad nodes in code and registers their builders as templates, which the other
 * functions look up by name. RegisterShellTemplates must therefore run before EnsureMusicNode and
 * BuildAdsBootstrap. The music path instantiates its template at once, guarded by a flag in
 * GlobalValues, while the ads path only hands its template to a bootstrap component.
 */
#include "content/shell.h"

#include "content/build.h"
#include "content/sounds.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace content {
namespace {

// Puts the clip on a child node of its own; the pointers BuildMusicNode keeps to these sources
// hold only while those children live.
eng::AudioSource& Source(eng::World& w, eng::Node& parent, const char* name, eng::AudioClipPtr clip,
                         bool loop = false) {
  eng::Node& n = MakeNode(w, name, &parent);
  auto& s = n.AddComponent<eng::AudioSource>();
  s.clip = std::move(clip);
  s.loop = loop;
  return s;
}

eng::Node& BuildMusicNode(eng::World& w, eng::Node* parent) {
  eng::Node& root = MakeNode(w, "Music", parent);
  auto& audio = root.AddComponent<AudioManager>();
  audio.click = &Source(w, root, "Click", sounds::Click());
  audio.bg = &Source(w, root, "Background", sounds::Music(), true);
  // Nothing in the game starts the music: the node plays it from its creation, looping.
  audio.bg->Play();
  audio.completion = &Source(w, root, "Completion", sounds::Completion());
  audio.pinPoint = &Source(w, root, "PinPoint", sounds::PinPoint());
  audio.snapshot = &Source(w, root, "Snapshot", sounds::Snapshot());
  audio.niddle = &Source(w, root, "Needle", sounds::Needle());
  audio.pick = &Source(w, root, "Pick", sounds::Pick());
  audio.spray = &Source(w, root, "Spray", sounds::Spray());
  return root;
}

eng::Node& BuildAdsNode(eng::World& w, eng::Node* parent) {
  eng::Node& root = MakeNode(w, "Ads", parent);
  auto& network = root.AddComponent<AdsNetworkScript>();
  network.EnableTestAds = AdsNetworkScript::kShippedEnableTestAds;  // the build decides
  // Both components sit on one node, so the script and the adapter it points to go together.
  root.AddComponent<Ads_Script>().ads = &network;
  return root;
}

}  // namespace

void RegisterShellTemplates(eng::World& world) {
  world.RegisterTemplate("Music", eng::Template("Music", BuildMusicNode));
  world.RegisterTemplate("Ads", eng::Template("Ads", BuildAdsNode));
}

void EnsureMusicNode(eng::World& world) {
  // An early return also skips the mute step below, leaving the current mute state alone.
  // Otherwise a stored setting of 1 passes false to MuteManagement, and any other value passes
  // true.
  if (GlobalValues::isMusicTemplateInitialized) return;
  eng::Node& music = world.LoadTemplate("Music").Instantiate(world);
  GlobalValues::isMusicTemplateInitialized = true;
  // No menu follows to apply the stored sound setting: apply it now.
  music.RequireComponent<AudioManager>().MuteManagement(GlobalValues::IsMusicOn(world.context()) != 1);
}

void BuildAdsBootstrap(eng::World& world) {
  eng::Node& n = MakeNode(world, "AdsBootstrap", nullptr);
  n.AddComponent<Ads>().myAds = world.LoadTemplate("Ads");
}

}  // namespace content
