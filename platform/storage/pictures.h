// Pictures in the app's private data directory, by name ("screenshot.png",
// "18-12-2024_09:57:03_screenshot.png"): PNG files written atomically (files.h) and
// private to the user (0600).
//
// Every name is checked before the file system is touched: an empty name, an absolute
// one, one with a "." or ".." part or an empty part, a NUL, or one that leads outside
// the directory through a symbolic link (a linked file or a linked subdirectory) is
// refused with an error line. A store with no directory (none could be made) refuses
// every name.
// Does NOT: create the directory or subdirectories (the data directory exists, see
// data_dir.h), or hold anything in memory. Main thread, or one worker per file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/image.h"

namespace eng {

class PictureStore {
 public:
  PictureStore() = default;
  explicit PictureStore(std::filesystem::path dataDir) : dir_(std::move(dataDir)) {}
  [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

  // The picture's file inside the directory; nothing (and an error line) for a refused name.
  [[nodiscard]] std::optional<std::filesystem::path> PathFor(std::string_view name) const;
  // The reason a name is refused; empty for a name that stays inside.
  [[nodiscard]] std::string WhyRefused(std::string_view name) const;

  // Whether the picture exists; false for a refused name (logged).
  [[nodiscard]] bool Exists(std::string_view name) const;
  // Writes the image as PNG; false for a refused name or a failed write (logged).
  bool Write(std::string_view name, const Image& image) const;
  // Encoded bytes, written as they are (a picture encoded elsewhere).
  bool WriteEncoded(std::string_view name, const std::vector<uint8_t>& png) const;
  [[nodiscard]] std::optional<Image> Read(std::string_view name) const;
  // True when the picture is gone afterwards (also when it never existed).
  bool Delete(std::string_view name) const;
  // Names of the files directly in the directory matching the glob pattern, sorted.
  [[nodiscard]] std::vector<std::string> List(std::string_view pattern) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace eng
