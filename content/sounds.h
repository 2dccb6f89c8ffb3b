// Procedural sounds: short synthesised clips for the switchboard and the music loop.
#pragma once

#include "platform/audio/audio.h"

namespace content::sounds {

[[nodiscard]] eng::AudioClipPtr Click();
[[nodiscard]] eng::AudioClipPtr Music();       // a calm loop
[[nodiscard]] eng::AudioClipPtr Completion();  // a rising chime
[[nodiscard]] eng::AudioClipPtr PinPoint();
[[nodiscard]] eng::AudioClipPtr Snapshot();    // a shutter
[[nodiscard]] eng::AudioClipPtr Needle();
[[nodiscard]] eng::AudioClipPtr Pick();
[[nodiscard]] eng::AudioClipPtr Spray();       // filtered noise

}  // namespace content::sounds
