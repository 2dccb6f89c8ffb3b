/*
 * Converts between eng::Image and PNG bytes with libpng's simplified API, and joins that to
 * reading and writing files. Encode and Decode do the work and report failure only through their
 * error string. The functions after them differ in where the bytes come from or go to, and in
 * whether the error is logged or handed back in why. Both directions use the same negative stride,
 * so a picture written and read again keeps its row order.
 */
#include "platform/storage/png.h"

#include <png.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/storage/messages.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

// libpng's simplified API reports errors in the struct instead of longjmp, which
// would skip C++ destructors. A negative row stride means "bottom row first", which
// is exactly eng::Image's order.
// The stride counts components, not bytes.
png_int_32 BottomUpStride(int width) { return -static_cast<png_int_32>(width) * 4; }

png_image RgbaHeader(int width, int height) {
  png_image header{};
  // libpng refuses a header whose version is not set. The zeroed rest matters as well: the opaque
  // pointer must be null before the first call.
  header.version = PNG_IMAGE_VERSION;
  header.width = static_cast<png_uint_32>(width);
  header.height = static_cast<png_uint_32>(height);
  header.format = PNG_FORMAT_RGBA;
  return header;
}

bool IsConsistent(const Image& image) {
  // The sign tests come before the casts, where a negative side would turn into a huge size. A 3x2
  // image must hold 3 * 2 * 4 = 24 bytes; libpng gets only a pointer and a stride, so it would
  // read past the end of a shorter buffer.
  return image.width > 0 && image.height > 0 && image.width <= kMaxPngSide && image.height <= kMaxPngSide &&
         image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
}

std::optional<std::vector<uint8_t>> Encode(const Image& image, std::string& error) {
  if (!IsConsistent(image)) {
    error = "the image is empty or its pixels do not match its size (" + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ", " + std::to_string(image.rgba.size()) + " bytes)";
    return std::nullopt;
  }
  png_image header = RgbaHeader(image.width, image.height);
  const png_int_32 stride = BottomUpStride(image.width);
  png_alloc_size_t size = 0;
  // First call measures, second one writes.
  if (!png_image_write_to_memory(&header, nullptr, &size, 0, image.rgba.data(), stride, nullptr)) {
    error = header.message;
    png_image_free(&header);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size);
  // size goes in as the room available and comes back as the length written, to which the vector
  // is then cut.
  if (!png_image_write_to_memory(&header, bytes.data(), &size, 0, image.rgba.data(), stride, nullptr)) {
    error = header.message;
    png_image_free(&header);
    return std::nullopt;
  }
  bytes.resize(size);
  return bytes;
}

std::optional<Image> Decode(const std::vector<uint8_t>& bytes, std::string& error) {
  constexpr auto kMaxSide = static_cast<png_uint_32>(kMaxPngSide);
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&header, bytes.data(), bytes.size())) {
    error = header.message;
    png_image_free(&header);
    return std::nullopt;
  }
  // Tested before the pixels are allocated: at the largest side, 16384 * 16384 * 4 bytes is 1 GiB.
  // Leaving here needs the free, since the header still holds libpng's read state.
  if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide) {
    error = "its size " + std::to_string(header.width) + "x" + std::to_string(header.height) + " is not supported";
    png_image_free(&header);
    return std::nullopt;
  }
  // Has to follow begin_read, which fills in the file's own format; finish_read converts the
  // pixels to the format set here.
  header.format = PNG_FORMAT_RGBA;
  Image image(static_cast<int>(header.width), static_cast<int>(header.height));
  if (!png_image_finish_read(&header, nullptr, image.rgba.data(), BottomUpStride(image.width), nullptr)) {
    error = header.message;
    png_image_free(&header);
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodePng(const Image& image) {
  std::string error;
  auto bytes = Encode(image, error);
  if (!bytes) log::Error(BadImage("in memory", error));
  return bytes;
}

std::optional<std::vector<uint8_t>> EncodePng(const Image& image, std::string& why) {
  std::string error;
  auto bytes = Encode(image, error);
  if (!bytes) why = BadImage("in memory", error);
  return bytes;
}

std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes) {
  std::string error;
  auto image = Decode(bytes, error);
  if (!image) log::Error(BadPng("in memory", error));
  return image;
}

bool WritePng(const fs::path& file, const Image& image) {
  std::string error;
  // The whole picture is encoded before the file is touched, so a failed encode leaves an existing
  // file as it was.
  auto bytes = Encode(image, error);
  if (!bytes) {
    log::Error(BadImage(Quoted(file), error));
    return false;
  }
  return WriteFile(file, *bytes);
}

std::optional<Image> ReadPng(const fs::path& file) {
  auto bytes = ReadFile(file);
  // No log line here, because ReadFile has already written one.
  if (!bytes) return std::nullopt;
  std::string error;
  auto image = Decode(*bytes, error);
  if (!image) log::Error(BadPng(Quoted(file), error));
  return image;
}

std::optional<Image> ReadPng(const fs::path& file, std::string& why) {
  // Opens the file directly because ReadFile reports to the log, which this overload must leave
  // alone.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = Quoted(file) + " cannot be opened";
    return std::nullopt;
  }
  // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
  // iterators skip no whitespace, so the bytes arrive unchanged.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end does not set bad(). An empty file gets past this test and is refused by
  // Decode.
  if (in.bad()) {
    why = Quoted(file) + " cannot be read";
    return std::nullopt;
  }
  std::string error;
  auto image = Decode(bytes, error);
  if (!image) why = BadPng(Quoted(file), error);
  return image;
}

}  // namespace eng
