// The browser's durable storage: the data directory lives on a file system kept in
// memory (emscripten's IDBFS) and mirrored into the page's IndexedDB. The page mounts
// it and loads it from IndexedDB before the game starts (web/pre.js); PersistFiles
// starts a copy of what changed back into IndexedDB, and the game's loop runs no
// frame while one is in flight, so a write is in IndexedDB before the next frame.
// Does NOT: share the directory between two pages of one browser (each page has its
// own copy in memory, and the last to persist wins), or exist outside the web build.
#pragma once

namespace eng::web {

// Where the page mounts the storage; the data directory is inside it.
inline constexpr const char* kStorageRoot = "/persistent";
inline constexpr const char* kDataDir = "/persistent/Salon";

// Starts copying the file system into IndexedDB (a copy already running is followed by
// one more, so nothing written meanwhile is left out).
void PersistFiles();
// A copy is still running.
[[nodiscard]] bool Persisting();

}  // namespace eng::web
