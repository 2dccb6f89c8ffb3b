// Image: 32-bit RGBA pixels in rows from the bottom (the GL convention),
// RenderTexture: an offscreen target a camera draws into, and Sprite: a named image.
// Plain data, below render, ui and storage, so that each may use pictures without the
// others.
// Does NOT: read or write files (see platform/storage/png.h), convert colour spaces, or
// upload anything to the GPU.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, row 0 at the bottom

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  [[nodiscard]] bool empty() const { return width == 0 || height == 0; }
  [[nodiscard]] uint8_t* pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  [[nodiscard]] const uint8_t* pixel(int x, int y) const {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
  }
};

// A target a camera renders into; the backend keeps its GPU side by id.
struct RenderTexture {
  int width = 0;
  int height = 0;
  uint32_t backendId = 0;  // 0 until the backend creates it
  Image pixels;            // what the last render left (the null backend: cleared); empty before one
  RenderTexture(int w, int h) : width(w), height(h) {}
};

// A picture for UI images (profile pictures, icons): pixels plus a name.
struct Sprite {
  std::string name;
  std::shared_ptr<Image> image;
};

}  // namespace eng
