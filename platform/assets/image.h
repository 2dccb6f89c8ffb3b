// Image: 32-bit RGBA pixels in rows from the bottom (the GL convention),
// RenderTexture: an offscreen target a camera draws into, and Sprite: a named image.
// Plain data, below render, ui and storage, so that each may use pictures without the
// others; and the one box filter that shrinks a picture for them all.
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
  [[nodiscard]] const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A picture's region, in its pixels (row 0 at the bottom).
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The region of src averaged into a width x height picture: each output pixel the mean
// of the source pixels it covers (a source pixel repeats where the output is larger).
// Colour is weighted by alpha, so transparent pixels do not darken the edges. Empty when
// the region or the size is empty or the region leaves src.
[[nodiscard]] Image BoxFiltered(const Image& src, PixelRect region, int width, int height);
// The whole of src at width x height.
[[nodiscard]] Image BoxFiltered(const Image& src, int width, int height);

// A target a camera renders into; the backend keeps its GPU side by the target's address.
struct RenderTexture {
  int width = 0;
  int height = 0;
  Image pixels;  // what the last render left (the null backend: cleared); empty before one
  RenderTexture(int w, int h) : width(w), height(h) {}
};

// A picture for UI images (profile pictures, icons): pixels plus a name.
struct Sprite {
  std::string name;
  std::shared_ptr<Image> image;
};

}  // namespace eng
