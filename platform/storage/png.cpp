#include "platform/storage/png.h"

#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

// Decoding: libpng's simplified API reports errors in the struct instead of longjmp,
// which would skip C++ destructors. A negative row stride means "bottom row first",
// which is exactly eng::Image's order.
// The stride counts components, not bytes.
png_int_32 BottomUpStride(int width) { return -static_cast<png_int_32>(width) * 4; }

bool SizeFitsSide(int side) { return side > 0 && side <= kMaxPngSide; }

bool IsConsistent(const Image& image) {
  return SizeFitsSide(image.width) && SizeFitsSide(image.height) &&
         image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
}

// Encoding: one pass with libpng's own API. A render is smooth, so after the Paeth filter
// most bytes repeat the one before: zlib's run-length strategy finds nearly all that
// its full search would (about a tenth larger) in a small share of the time.
constexpr int kZlibLevel = 1;
constexpr int kZlibStrategy = Z_RLE;
constexpr int kRowFilter = PNG_FILTER_PAETH;

// libpng reports errors by longjmp, which must not cross a C++ frame holding anything
// with a destructor: the callbacks below hold none, and the frame that calls setjmp
// makes everything it owns before it.
struct EncodeState {
  std::vector<uint8_t>* out = nullptr;
  char message[200] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* state = static_cast<EncodeState*>(png_get_error_ptr(png));
  bool grown = true;
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (...) {
    grown = false;
  }
  if (!grown) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

// The writer's structs, freed on every way out.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// The colour of a picture whose every pixel is the same (a blank screen, a cleared
// target), read as one 32-bit word; nothing as soon as one pixel differs, so a render
// costs only the scan up to its first change.
std::optional<std::array<uint8_t, 4>> OneColour(const Image& image) {
  const uint8_t* p = image.rgba.data();
  uint32_t first = 0;
  std::memcpy(&first, p, 4);
  const size_t n = image.rgba.size();
  for (size_t at = 4; at < n; at += 4) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, p + at, 4);
    if (pixel != first) return std::nullopt;
  }
  return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
}

// Starts a writer on state's bytes; false if libpng could not.
bool StartWriter(PngWriter& w, EncodeState& state) {
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
  if (!w.png) return false;
  w.info = png_create_info_struct(w.png);
  return w.info != nullptr;
}

// The frames that call setjmp hold nothing with a destructor (the browser's exceptions
// allow no setjmp in a frame that unwinds one either): their callers own the writer.
bool WriteOneColour(PngWriter& w, int width, int height, std::array<uint8_t, 4> rgba, const uint8_t* row,
                    EncodeState& state) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &state, AppendBytes, FlushNothing);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_color entry{rgba[0], rgba[1], rgba[2]};
  png_set_PLTE(w.png, w.info, &entry, 1);
  if (rgba[3] != 255) {
    png_byte alpha = rgba[3];
    png_set_tRNS(w.png, w.info, &alpha, 1, nullptr);
  }
  png_set_compression_level(w.png, kZlibLevel);
  png_set_compression_strategy(w.png, kZlibStrategy);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; ++y) png_write_row(w.png, row);
  png_write_end(w.png, w.info);
  return true;
}

// A picture of one colour as a one-bit palette picture of that colour (its alpha in
// tRNS): every row is the same few zero bytes, so nothing is filtered and zlib reads a
// thirty-second of the RGBA rows. Decoded as RGBA it gives back every pixel.
bool EncodeOneColour(int width, int height, std::array<uint8_t, 4> rgba, EncodeState& state) {
  PngWriter w;
  if (!StartWriter(w, state)) return false;
  const std::vector<uint8_t> row((static_cast<size_t>(width) + 7) / 8, 0);
  return WriteOneColour(w, width, height, rgba, row.data(), state);
}

bool WriteRows(PngWriter& w, const Image& image, EncodeState& state) {
  const auto* pixels = image.rgba.data();
  const auto rowBytes = static_cast<size_t>(image.width) * 4;
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, &state, AppendBytes, FlushNothing);
  png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_compression_level(w.png, kZlibLevel);
  png_set_compression_strategy(w.png, kZlibStrategy);
  png_set_filter(w.png, PNG_FILTER_TYPE_BASE, kRowFilter);
  png_write_info(w.png, w.info);
  for (int y = image.height - 1; y >= 0; --y) {  // the file's first row is the image's top
    png_write_row(w.png, pixels + static_cast<size_t>(y) * rowBytes);
  }
  png_write_end(w.png, w.info);
  return true;
}

bool EncodeRows(const Image& image, EncodeState& state) {
  if (auto colour = OneColour(image)) return EncodeOneColour(image.width, image.height, *colour, state);
  PngWriter w;
  if (!StartWriter(w, state)) return false;
  return WriteRows(w, image, state);
}

std::optional<std::vector<uint8_t>> Encode(const Image& image, std::string& error) {
  if (!IsConsistent(image)) {
    error = "the image is empty or its pixels do not match its size (" + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ", " + std::to_string(image.rgba.size()) + " bytes)";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(image.rgba.size() / 4);  // a render compresses to about this
  EncodeState state;
  state.out = &bytes;
  if (!EncodeRows(image, state)) {
    error = state.message[0] ? state.message : "libpng could not start";
    return std::nullopt;
  }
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

std::optional<std::vector<uint8_t>> EncodeOneColourPng(int width, int height, std::array<uint8_t, 4> rgba,
                                                       std::string& why) {
  if (!SizeFitsSide(width) || !SizeFitsSide(height)) {
    why =
        BadImage("in memory", "its size " + std::to_string(width) + "x" + std::to_string(height) + " is not supported");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  EncodeState state;
  state.out = &bytes;
  if (!EncodeOneColour(width, height, rgba, state)) {
    why = BadImage("in memory", state.message[0] ? state.message : "libpng could not start");
    return std::nullopt;
  }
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
