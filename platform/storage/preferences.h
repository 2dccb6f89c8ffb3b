// Preferences: persistent integers by string key, in an SQLite file in the data
// directory ("prefs.sqlite").
// The file is read whole when the store opens; from then on a read is a lookup in
// memory (the game reads settings every frame, and a query costs system calls).
// Every write goes to memory and, at once, to the file in its own transaction,
// committed with a rollback journal and synchronous=FULL: when SetInt or DeleteKey
// returns, the value is on disk and survives the process being killed (or the power
// failing) right after. A write the file refuses is logged and kept in memory for the
// run. Stores opened on the same file in one process share one copy, so each sees the
// other's writes at once.
// A file that cannot be opened or is damaged (not SQLite, corrupted) never crashes
// the game: the store logs an error naming the file and runs on defaults in memory,
// leaving the file exactly as it was, so nothing the player had is overwritten.
// The file is created private to the user (0600); a symlink in its place is never
// followed (the store runs in memory, as for a damaged file).
// Each engine owns the store its game uses (Context::preferences()): a store in memory
// unless it was given one, so game code can be unit-tested without a file.
// Does NOT: see another process's writes before it is opened again, store anything but
// 32-bit integers, lock across threads (main thread only), or repair a damaged file.
#pragma once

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
  // Flushes the store. Every write is already durable when it returns, so this only
  // keeps the explicit flush callers expect; it costs nothing.
  void Save();

  // False when the store lives in memory only (made so, or the file was unusable).
  [[nodiscard]] bool isPersistent() const { return !file_.empty(); }
  // The file behind the store; empty in memory.
  [[nodiscard]] const std::filesystem::path& file() const { return file_; }

 private:
  struct Shared;
  Preferences(std::shared_ptr<Shared> shared, std::filesystem::path file);
  std::shared_ptr<Shared> shared_;  // the values, and the file's connection when there is one
  std::filesystem::path file_;
};

}  // namespace eng
