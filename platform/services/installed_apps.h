// The applications installed on this desktop, by their reverse-domain ids
// ("org.gnome.Nautilus", "com.example.App"): the ids of installed Flatpak apps (the
// directories under each installation's app/) and the names of .desktop files in the
// XDG application directories that are reverse-domain ids.
// Does NOT: run flatpak or any other program, read the .desktop files' contents, or
// look below the listed directories. Missing directories list nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct InstalledAppSources {
  std::vector<std::filesystem::path> flatpakAppDirs;   // each subdirectory is an app id
  std::vector<std::filesystem::path> applicationDirs;  // each "<id>.desktop" file
  // Flatpak: $FLATPAK_USER_DIR (else $XDG_DATA_HOME/flatpak, else ~/.local/share/flatpak)
  // and $FLATPAK_SYSTEM_DIR (else /var/lib/flatpak), each with /app. Applications:
  // $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS (else
  // /usr/local/share:/usr/share), each with /applications.
  [[nodiscard]] static InstalledAppSources FromEnvironment();
};

// At least two dot-separated parts of letters, digits, "_" and "-", the first starting
// with a letter; 255 characters at most.
[[nodiscard]] bool IsReverseDomainId(std::string_view id);

// Every id once, sorted.
[[nodiscard]] std::vector<std::string> InstalledAppIds(const InstalledAppSources& sources);

}  // namespace eng
