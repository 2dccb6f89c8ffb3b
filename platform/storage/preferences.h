// Preferences: persistent integers by string key, in an SQLite file in the data
// directory ("prefs.sqlite").
// The file is read whole when the store opens; from then on a read is a lookup in
// memory (the game reads settings every frame, and a query costs system calls).
// Every write goes to memory and, at once, to the file in its own transaction,
// committed with a rollback journal and synchronous=FULL: when SetInt or DeleteKey
// returns, the value is on disk and survives the process being killed (or the power
// failing) right after. A write the file refuses (a full disk, a lock, a read-only
// file) is logged, the game goes on with the value in memory, and it waits with the
// later writes for SavePending, which saves them all together once the file takes them.
// No call waits on a lock another program holds (the store runs in the frame): a locked
// file refuses at once, and only SavePending with a wait (the end of a run) waits, as
// long as it is told.
// Stores opened on the same file in one process share one copy, so each sees the
// other's writes at once.
// A file that is damaged (not SQLite, corrupted) never crashes the game: the store
// logs an error naming the file and runs on defaults in memory, leaving the file
// exactly as it was, so nothing the player had is overwritten. A file that cannot be
// opened for another reason (locked at start-up, a full disk, its directory missing)
// is tried again by SavePending; until then the store runs on defaults in memory, and
// once it opens, the file's values come back with what changed meanwhile over them.
// The file is created private to the user (0600); a symlink in its place is never
// followed (the store runs in memory, as for a damaged file). Its directory may be
// reached through links: it is resolved once, when the store opens, and file() is the
// real path.
// Each engine owns the store its game uses (Context::preferences()): a store in memory
// unless it was given one, so game code can be unit-tested without a file.
// Does NOT: see another process's writes before it is opened again, store anything but
// 32-bit integers, lock across threads (main thread only), or repair a damaged file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

namespace eng {

class Preferences {
 public:
  static constexpr std::string_view kFileName = "prefs.sqlite";

  // A store over this file, created when missing. Never null: when the file can't be
  // used the store runs in memory (see isPersistent()) after logging why.
  [[nodiscard]] static std::unique_ptr<Preferences> Open(const std::filesystem::path& file);
  // Open(dataDir / kFileName); an empty dataDir (none could be made) gives a store in
  // memory and an error line.
  [[nodiscard]] static std::unique_ptr<Preferences> OpenInDataDir(const std::filesystem::path& dataDir);
  // A store that lasts as long as the object: tests, and the fallback above.
  [[nodiscard]] static std::unique_ptr<Preferences> InMemory();

  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // The stored value, or defaultValue when the key is missing (or holds something
  // that is not a 32-bit integer: that logs an error).
  [[nodiscard]] int GetInt(std::string_view key, int defaultValue) const;
  void SetInt(std::string_view key, int value);
  [[nodiscard]] bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  // Tries the writes that wait (SavePending) when there are any; otherwise every write
  // is already on disk and this costs nothing.
  void Save();

  // Writes the file has not taken yet (it refused them, or it could not be opened yet).
  [[nodiscard]] bool hasPending() const;
  // Tries them now, waiting at most `wait` on a lock (none by default): first the file
  // itself when it could not be opened (then its values are read, and what changed
  // meanwhile goes over them), then every waiting write in one transaction. True when
  // nothing waits any more. The runner calls it about once a second of game time while
  // hasPending(), and once with a bounded wait when the run ends.
  bool SavePending(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

  // True while the store is on its file (false in memory, for an unusable file, and for
  // one that could not be opened yet).
  [[nodiscard]] bool isPersistent() const;
  // Writes the file has taken since the store opened (the browser's build copies the
  // file into durable storage after a frame that wrote).
  [[nodiscard]] uint64_t fileWrites() const;
  // The file behind the store; empty in memory.
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  struct Shared;
  Preferences(std::shared_ptr<Shared> shared, std::filesystem::path file);
  std::shared_ptr<Shared> shared_;  // the values, and the file's connection when there is one
  std::filesystem::path file_;
};

}  // namespace eng
