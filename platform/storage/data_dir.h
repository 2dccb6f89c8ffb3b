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
#include <string_view>

namespace eng {

// An empty path when the directory cannot be made or used.
[[nodiscard]] std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                                   std::string_view org, std::string_view app);

}  // namespace eng
