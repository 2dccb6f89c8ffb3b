// The game's statics (the roster's and director's choices, the behaviours' instance
// handles, the ad flags, the run-time flags, the visit hooks): one reset back to a
// fresh process's values, for the app, the in-process game and every test fixture.
// Does NOT: touch the stored settings (they live in the engine's preferences).
#pragma once

// Every static of the game back to its value at process start.
void ResetGameStatics();
