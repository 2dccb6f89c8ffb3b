// Procedural sounds: short synthesised clips with some character for the switchboard,
// and the music: a seeded composition of about 83 s in four sections (piano, bass, a
// bell lead, pad, soft drums). Each is made when a mixer first plays it: a headless run
// knows only their lengths.
#pragma once

#include "platform/audio/audio.h"

namespace content::sounds {

[[nodiscard]] eng::AudioClipPtr Click();
[[nodiscard]] eng::AudioClipPtr Music();       // the background loop
[[nodiscard]] eng::AudioClipPtr Completion();  // a rising chime
[[nodiscard]] eng::AudioClipPtr PinPoint();
[[nodiscard]] eng::AudioClipPtr Snapshot();  // a shutter
[[nodiscard]] eng::AudioClipPtr Needle();
[[nodiscard]] eng::AudioClipPtr Pick();
[[nodiscard]] eng::AudioClipPtr Spray();    // filtered noise
[[nodiscard]] eng::AudioClipPtr Sparkle();  // a step done right: a pop and a glittering run
[[nodiscard]] eng::AudioClipPtr Refusal();  // a wrong release: a short low double bump

}  // namespace content::sounds
