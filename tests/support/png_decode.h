// Reads a PNG back with libpng alone, top row first, as RGBA: tests check what the game
// wrote with a decoder that is not the game's own.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testsupport {

struct Decoded {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first; empty when the file does not decode
};

inline Decoded DecodeWithLibpng(const std::filesystem::path& file) {
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_file(&header, file.c_str())) return d;
  header.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(header));
  if (!png_image_finish_read(&header, nullptr, d.rgba.data(), 0, nullptr)) return {};
  d.width = static_cast<int>(header.width);
  d.height = static_cast<int>(header.height);
  return d;
}

}  // namespace testsupport
