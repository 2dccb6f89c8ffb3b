// The storage module's log texts, in one place. Internal to platform/storage.
// Does NOT: log anything itself: its callers pass these texts to the log.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace eng::storage_internal {

// Quotes inside the path are not escaped: the result is for people to read, not for a shell.
inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

inline std::string CannotCreateDataDir(const std::filesystem::path& dir, std::string_view why) {
  return "storage: cannot create the data directory " + Quoted(dir) + ": " + std::string(why);
}
inline std::string DataDirNotPrivate(const std::filesystem::path& dir, unsigned mode) {
  // Room for seven octal digits and the terminator; mode 0750 prints as "0750", and snprintf would
  // cut anything longer.
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return "storage: others can read or write the data directory " + Quoted(dir) + " (mode " + octal +
         "); it is used as it is";
}
// An empty pid leaves the process part out; "4242" adds " (process 4242)".
inline std::string DataDirInUse(const std::filesystem::path& dir, std::string_view pid) {
  return "the data directory " + Quoted(dir) + " is in use by another running game" +
         (pid.empty() ? std::string() : " (process " + std::string(pid) + ")") +
         "; one game at a time may use a data directory";
}
// The text says that the game does not start, so it fits only a caller that then stops.
inline std::string CannotLockDataDir(const std::filesystem::path& dir, std::string_view why) {
  return "cannot lock the data directory " + Quoted(dir) + " (" + std::string(why) +
         "); without the lock a second game on it could lose progress, so the game does not start";
}
// Names no path, since none was obtained.
inline std::string NoPrefPath(std::string_view why) {
  return "storage: the platform gave no per-user data directory: " + std::string(why);
}
// For giving up on the file: it promises that the file stays untouched and mentions no later
// attempt, unlike PreferencesRetrying.
inline std::string PreferencesUnusable(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot use the preferences file " + Quoted(file) + " (" + std::string(why) +
         "); running on defaults in memory, the file is left as it is";
}
// Promises a later save, so the caller has to keep the changes made meanwhile and go on trying.
inline std::string PreferencesRetrying(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot use the preferences file " + Quoted(file) + " now (" + std::string(why) +
         "); running in memory and trying again, what changes meanwhile will be saved";
}
// The good end of PreferencesRetrying; true only once the changes kept in memory have been
// written.
inline std::string PreferencesReached(const std::filesystem::path& file) {
  return "storage: the preferences file " + Quoted(file) + " can be used again; what changed meanwhile is saved";
}
// For a save of several pending values, so no key is named; PreferencesWriteFailed is the one for
// a single key.
inline std::string PreferencesSaveFailed(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot save the changed values to the preferences file " + Quoted(file) +
         " yet: " + std::string(why) + "; kept in memory, trying again";
}
inline std::string PreferencesWriteFailed(const std::filesystem::path& file, std::string_view key,
                                          std::string_view why) {
  return "storage: cannot store '" + std::string(key) + "' in the preferences file " + Quoted(file) + ": " +
         std::string(why) + "; the game goes on with it in memory and will try again";
}
// Unlike the write message, says nothing of what happens next, as it promises no retry.
inline std::string PreferencesReadFailed(const std::filesystem::path& file, std::string_view key,
                                         std::string_view why) {
  return "storage: cannot read '" + std::string(key) + "' from the preferences file " + Quoted(file) + ": " +
         std::string(why);
}
// WriteFile builds this for both of its forms: one hands it back in why, the other logs it.
inline std::string CannotWriteFile(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot write " + Quoted(file) + ": " + std::string(why);
}
// ReadFile passes fixed phrases such as "cannot open it" here, not the system's error text.
inline std::string CannotReadFile(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot read " + Quoted(file) + ": " + std::string(why);
}
// Shared by DeleteFile, which logs it as an error, and RemoveWriteLeftovers, which logs it as a
// warning.
inline std::string CannotDeleteFile(const std::filesystem::path& file, std::string_view why) {
  return "storage: cannot delete " + Quoted(file) + ": " + std::string(why);
}
// where: a quoted file name, or "in memory".
inline std::string BadImage(std::string_view where, std::string_view why) {
  return "storage: cannot encode a picture " + std::string(where) + ": " + std::string(why);
}
// The name is copied by its length, so a NUL inside a refused name does not cut the text short.
inline std::string PictureNameRefused(std::string_view name, std::string_view why) {
  return "storage: refused the picture name '" + std::string(name) + "': " + std::string(why);
}
// Adds no quotes of its own: ReadPng passes a path already through Quoted, DecodePng passes "in
// memory".
inline std::string BadPng(std::string_view where, std::string_view why) {
  return "storage: cannot decode the picture " + std::string(where) + ": " + std::string(why);
}

}  // namespace eng::storage_internal
