// Files in the data directory: existence, read, atomic write, delete, listing by a
// glob pattern, and the local date and time as text (for date-stamped file names).
// Writes go to a temp file beside the target, are synced, then renamed over it: a
// crash leaves either the old file or the new one, never half of one (and a hidden temp
// file, which RemoveWriteLeftovers clears at the next start).
// Does NOT: throw, create directories, or follow the working directory for the data
// directory (pass full paths). Failures log an error and return false / nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// True when the path names a regular file (a directory is not a file).
[[nodiscard]] bool FileExists(const std::filesystem::path& file);

// The whole file; nothing (and an error line) when it cannot be read.
[[nodiscard]] std::optional<std::vector<uint8_t>> ReadFile(const std::filesystem::path& file);

// Replaces the file atomically; the new file is private to the user (0600).
bool WriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);
// The same with the error line in why instead of the log (the log is the main thread's).
bool WriteFile(const std::filesystem::path& file, std::span<const uint8_t> bytes, std::string& why);

// True when the file is gone afterwards (also when it never existed).
bool DeleteFile(const std::filesystem::path& file);

// Regular files directly in dir whose name matches the glob pattern ("*.png",
// "snap_??.png"), sorted by name. A leading dot must be matched explicitly, so
// hidden and temp files stay out of "*" patterns. A missing directory lists nothing.
[[nodiscard]] std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& dir, std::string_view pattern);

// Removes the temp files that writes into dir left behind when the process was killed
// mid-write (only those of WriteFile's own naming, plain files, directly in dir); the
// number removed. Call it only while no write into dir can be under way (the data
// directory's lock is held), or it takes a live write's file away.
size_t RemoveWriteLeftovers(const std::filesystem::path& dir);

// The local date and time (the TZ of the process) in a strftime pattern,
// e.g. "%Y-%m-%d_%H-%M-%S".
[[nodiscard]] std::string FormatLocalTime(
    std::string_view pattern, std::chrono::system_clock::time_point when = std::chrono::system_clock::now());

}  // namespace eng
