#include "platform/storage/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/log/log.h"
#include "platform/storage/messages.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

constexpr mode_t kPrivateDir = S_IRWXU;  // 0700
constexpr mode_t kOthersReadOrWrite = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;

// The directory SDL_GetPrefPath names on this platform ($XDG_DATA_HOME, else
// ~/.local/share, then org/app), found without loading SDL: a headless run maps none
// of the video and sound libraries. A relative XDG_DATA_HOME is invalid and ignored.
std::optional<fs::path> PlatformPrefPath(std::string_view org, std::string_view app) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".local" / "share";
  } else {
    log::Error(NoPrefPath("neither XDG_DATA_HOME nor HOME is set"));
    return std::nullopt;
  }
  if (!org.empty()) base /= std::string(org);
  return base / std::string(app);
}

// Parents get the usual permissions; the leaf is made 0700 from the start, so it is
// never readable by others, even briefly. False when it was there already (another
// process may have made it meanwhile).
bool CreatePrivateDir(const fs::path& dir, std::string& why) {
  std::error_code ec;
  if (dir.has_parent_path()) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) {
      why = ec.message();
      return false;
    }
  }
  if (::mkdir(dir.c_str(), kPrivateDir) == 0) return true;
  if (errno != EEXIST) why = std::strerror(errno);
  return false;
}

// An existing directory is the user's (or the system's shared one): it is used as it
// is and never changed, through a symlink or not. Others reading it is worth a line.
bool UseExistingDir(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    log::Error(CannotCreateDataDir(
        dir, ::lstat(dir.c_str(), &st) == 0 ? "a symlink that leads nowhere" : std::strerror(errno)));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    log::Error(CannotCreateDataDir(dir, "a file of that name is in the way"));
    return false;
  }
  if (st.st_mode & kOthersReadOrWrite) log::Warning(DataDirNotPrivate(dir, st.st_mode & 07777));
  return true;
}

}  // namespace

fs::path ResolveDataDir(const std::optional<fs::path>& override, std::string_view org, std::string_view app) {
  std::optional<fs::path> dir = override ? override : PlatformPrefPath(org, app);
  if (!dir || dir->empty()) return {};
  struct stat st {};
  if (::lstat(dir->c_str(), &st) != 0) {
    std::string why;
    if (CreatePrivateDir(*dir, why)) return *dir;
    if (!why.empty()) {
      log::Error(CannotCreateDataDir(*dir, why));
      return {};
    }
  }
  return UseExistingDir(*dir) ? *dir : fs::path();
}

namespace {

// Why the lock file cannot be opened, in the player's words: a link planted in its place
// is the case worth naming (it is never followed, not even to a file that exists).
std::string WhyNoLockFile(const fs::path& file, int err) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    return Quoted(file) + " is a symbolic link, which is not followed";
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Quoted(file) + " is not a plain file";
  return Quoted(file) + ": " + std::strerror(err);
}

}  // namespace

DataDirLock::DataDirLock(const fs::path& dir) {
  const fs::path file = dir / kFileName;
  // A read-only directory can still be locked through a file that is already there.
  // O_NONBLOCK: a fifo planted in its place must not hang the open.
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, S_IRUSR | S_IWUSR);
  if (fd < 0) fd = ::open(file.c_str(), O_RDONLY | kFlags);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    errno = EINVAL;
  }
  if (fd < 0) {
    why_ = CannotLockDataDir(dir, WhyNoLockFile(file, errno));
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    char pid[32] = {};
    const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
    ::close(fd);
    busy_ = err == EWOULDBLOCK;
    why_ = busy_ ? DataDirInUse(dir, n > 0 ? std::string(pid, static_cast<size_t>(n)) : std::string())
                 : CannotLockDataDir(dir, std::strerror(err));
    return;
  }
  fd_ = fd;
  const std::string pid = std::to_string(::getpid());
  // Only a second game's message reads it, so a failed write costs nothing more.
  [[maybe_unused]] const bool written =
      ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) == static_cast<ssize_t>(pid.size());
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
