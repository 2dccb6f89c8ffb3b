// The app's private data directory: where preferences and pictures live.
// Either the directory given (the runner's --data-dir) or the per-user preference
// path for org/app that SDL would name ($XDG_DATA_HOME when absolute, else
// ~/.local/share, then org/app). A directory made here is private to the user (0700)
// from the start; an existing one (or a symlink to one) is used as it is, never
// changed, with a warning naming it when others can read or write it.
// Does NOT: throw, or fall back to another place: when the directory cannot be made it
// logs an error and returns an empty path, and the caller decides (e.g. run on memory).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// An empty path when the directory cannot be made or used.
[[nodiscard]] std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                                   std::string_view org, std::string_view app);

// One running game per data directory: an advisory lock (flock) on kFileName in it,
// held while the object lives and dropped by the system however the process ends
// (kill -9 included), so a stale file never blocks the next game. The file holds the
// holder's process id, for the message. Only a plain file in the lock's place is used:
// a symbolic link there (even one that leads nowhere), a fifo or a file that cannot be
// opened leaves the lock not held, and why() says so: a caller that cannot hold the
// lock must not run (held() false), as a second game could then run beside it.
// Does NOT: wait for the lock, or stop a program that does not ask for it.
class DataDirLock {
 public:
  static constexpr std::string_view kFileName = "salon.lock";

  explicit DataDirLock(const std::filesystem::path& dir);
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  [[nodiscard]] bool held() const { return fd_ >= 0; }
  // Another running game holds it.
  [[nodiscard]] bool busy() const { return busy_; }
  // Why the lock is not held; empty when it is.
  [[nodiscard]] const std::string& why() const { return why_; }

 private:
  int fd_ = -1;
  bool busy_ = false;
  std::string why_;
};

}  // namespace eng
