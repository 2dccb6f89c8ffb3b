// PNG pictures: eng::Image (RGBA, row 0 at the bottom) to and from PNG files
// (8-bit RGBA, rows stored top first; the flip happens here). A picture of one colour
// (a blank screen) is written as a one-bit palette picture of that colour, which reads
// back as the same RGBA pixels at a small share of the encoding's cost.
// Writing is atomic (temp file beside the target, then rename), so a crash never
// leaves a half-written picture under the real name.
// Does NOT: throw, keep 16-bit depth or gamma (everything is read as 8-bit sRGBA),
// or handle pictures wider or taller than kMaxPngSide.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/image.h"

namespace eng {

// Refuse larger pictures rather than allocate gigabytes for a damaged header.
inline constexpr int kMaxPngSide = 16384;

// False (and an error line) for an empty or inconsistent image or a failed write.
bool WritePng(const std::filesystem::path& file, const Image& image);
// Nothing (and an error line) when the file is missing or is not a readable PNG.
[[nodiscard]] std::optional<Image> ReadPng(const std::filesystem::path& file);

// The same, in memory.
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodePng(const Image& image);
[[nodiscard]] std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes);
// Encoding with the error line in why instead of the log (the log is the main thread's).
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string& why);
// A width x height picture of one colour (RGBA), without making its pixels; the bytes
// are those EncodePng gives for such an image. Nothing, and why, for an empty size.
[[nodiscard]] std::optional<std::vector<uint8_t>> EncodeOneColourPng(int width, int height, std::array<uint8_t, 4> rgba,
                                                                     std::string& why);
// Reading a file the same way, for a worker thread.
[[nodiscard]] std::optional<Image> ReadPng(const std::filesystem::path& file, std::string& why);

}  // namespace eng
