#include "platform/storage/data_dir.h"

#include <sys/stat.h>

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

// The directory SDL_GetPrefPath names on this platform ($XDG_DATA_HOME, else
// ~/.local/share, then org/app), found without loading SDL: a headless run maps none
// of the video and sound libraries.
std::optional<fs::path> PlatformPrefPath(std::string_view org, std::string_view app) {
  fs::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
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
// never readable by others, even briefly.
bool CreatePrivateDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path()) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) {
      log::Error(CannotCreateDataDir(dir, ec.message()));
      return false;
    }
  }
  if (::mkdir(dir.c_str(), kPrivateDir) != 0 && errno != EEXIST) {
    log::Error(CannotCreateDataDir(dir, std::strerror(errno)));
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    log::Error(CannotCreateDataDir(dir, "a file of that name is in the way"));
    return false;
  }
  return true;
}

// A directory left from an older build (or made by SDL) may be group- or world-readable.
void TightenToPrivate(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    log::Error(CannotTightenDataDir(dir, std::strerror(errno)));
    return;
  }
  if ((st.st_mode & 07777) == kPrivateDir) return;
  if (::chmod(dir.c_str(), kPrivateDir) != 0) log::Error(CannotTightenDataDir(dir, std::strerror(errno)));
}

}  // namespace

fs::path ResolveDataDir(const std::optional<fs::path>& override, std::string_view org, std::string_view app) {
  std::optional<fs::path> dir = override ? override : PlatformPrefPath(org, app);
  if (!dir || dir->empty()) return {};
  if (!CreatePrivateDir(*dir)) return {};
  TightenToPrivate(*dir);
  return *dir;
}

}  // namespace eng
