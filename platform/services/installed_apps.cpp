/*
 * Builds the list of installed application ids from file and directory names alone.
 * FromEnvironment turns environment variables into two lists of directories; InstalledAppIds scans
 * both and keeps the names IsReverseDomainId accepts. Scan errors are swallowed, so an absent or
 * unreadable directory adds nothing instead of failing the caller.
 */
#include "platform/services/installed_apps.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;
namespace {

// An unset variable reads the same as one set to nothing, so callers test only for empty.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// $XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
fs::path DataHome() {
  if (std::string v = Env("XDG_DATA_HOME"); !v.empty()) return v;
  if (std::string home = Env("HOME"); !home.empty()) return fs::path(home) / ".local" / "share";
  return {};
}

std::vector<fs::path> DataDirs() {
  std::string list = Env("XDG_DATA_DIRS");
  if (list.empty()) list = "/usr/local/share:/usr/share";
  std::vector<fs::path> dirs;
  size_t start = 0;
  // Clamping find's npos to the size makes the last segment end there and pushes start past it,
  // which ends the loop. Empty segments are skipped: "/a::/b" gives /a and /b.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) dirs.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

bool IsIdChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

template <class Keep>
void ForEachEntry(const fs::path& dir, Keep&& keep) {
  // The error_code overloads keep iteration from throwing; the first error ends the scan with the
  // entries seen so far.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) keep(*it);
}

}  // namespace

InstalledAppSources InstalledAppSources::FromEnvironment() {
  InstalledAppSources s;
  const fs::path dataHome = DataHome();
  if (std::string v = Env("FLATPAK_USER_DIR"); !v.empty()) {
    s.flatpakAppDirs.push_back(fs::path(v) / "app");
  } else if (!dataHome.empty()) {
    s.flatpakAppDirs.push_back(dataHome / "flatpak" / "app");
  }
  const std::string system = Env("FLATPAK_SYSTEM_DIR");
  s.flatpakAppDirs.push_back(fs::path(system.empty() ? "/var/lib/flatpak" : system) / "app");
  if (!dataHome.empty()) s.applicationDirs.push_back(dataHome / "applications");
  for (const fs::path& d : DataDirs()) s.applicationDirs.push_back(d / "applications");
  return s;
}

bool IsReverseDomainId(std::string_view id) {
  if (id.empty() || id.size() > 255) return false;
  if (!((id[0] >= 'a' && id[0] <= 'z') || (id[0] >= 'A' && id[0] <= 'Z'))) return false;
  int parts = 1;
  bool partEmpty = false;
  for (char c : id) {
    if (c == '.') {
      // Refuses two dots in a row; a trailing dot leaves partEmpty set and fails the final check.
      if (partEmpty) return false;
      ++parts;
      partEmpty = true;
    } else if (IsIdChar(c)) {
      partEmpty = false;
    } else {
      return false;
    }
  }
  return parts >= 2 && !partEmpty;
}

std::vector<std::string> InstalledAppIds(const InstalledAppSources& sources) {
  // One app can turn up in several directories; the set drops the repeats and gives the sorted
  // order.
  std::set<std::string> ids;
  for (const fs::path& dir : sources.flatpakAppDirs)
    ForEachEntry(dir, [&](const fs::directory_entry& e) {
      std::error_code ec;
      const std::string name = e.path().filename().string();
      if (e.is_directory(ec) && IsReverseDomainId(name)) ids.insert(name);
    });
  constexpr std::string_view kSuffix = ".desktop";
  for (const fs::path& dir : sources.applicationDirs)
    ForEachEntry(dir, [&](const fs::directory_entry& e) {
      std::error_code ec;
      const std::string name = e.path().filename().string();
      // The size test refuses a file named just ".desktop", which would leave an empty id.
      if (!e.is_regular_file(ec) || name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return;
      const std::string id = name.substr(0, name.size() - kSuffix.size());
      if (IsReverseDomainId(id)) ids.insert(id);
    });
  return {ids.begin(), ids.end()};
}

}  // namespace eng
