#include "platform/storage/data_dir.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cerrno>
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

std::optional<fs::path> PlatformPrefPath(std::string_view org, std::string_view app) {
  char* raw = SDL_GetPrefPath(std::string(org).c_str(), std::string(app).c_str());
  if (raw == nullptr) {
    log::Error(NoPrefPath(SDL_GetError()));
    return std::nullopt;
  }
  fs::path dir(raw);
  SDL_free(raw);
  // SDL ends it with a separator; keep paths comparable.
  if (!dir.has_filename()) dir = dir.parent_path();
  return dir;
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
