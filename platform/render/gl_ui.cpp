// The GL backend's UI and text: the frame's UI quads and lines, the overlays' rectangles,
// text and pictures, and SDL_ttf's text textures and font sizes.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/log/log.h"
#include "platform/render/gl_backend.h"

#ifndef SALON_FONT_PATH
#define SALON_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif
#ifndef SALON_FALLBACK_FONT_PATH
#define SALON_FALLBACK_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace eng {
namespace {

// FontFor and TextFor both clamp to this, so every larger size shares one font and one set of
// textures.
constexpr int kMaxFontSize = 512;
constexpr int kColourGlyphStrike = 109;  // the size colour emoji fonts carry their bitmaps at

}  // namespace

// Sets the state that DrawQuad relies on but does not set itself, so it must run before the first
// quad and again after another pass has changed the program or blending. A screen side of 0 counts
// as 1, since the projection divides by it.
void GlRenderer::BeginUi() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that it adds up as coverage: 0.5 drawn over 0.5 gives 0.5 + 0.5 *
  // 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(gl_->ui);
  // Laid out in the screen's units, drawn at the drawable's pixels.
  const Mat4 proj = glm::ortho(0.0f, static_cast<float>(std::max(1, screen().width)), 0.0f,
                               static_cast<float>(std::max(1, screen().height)), -1.0f, 1.0f);
  glUniformMatrix4fv(gl_->uiProj, 1, GL_FALSE, &proj[0][0]);
  glUniform1i(gl_->uiTex, 0);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawQuad(Vec2 min, Vec2 max, Color color, uint32_t texture, float radius, float softness) {
  // The negated comparisons also reject NaN corners, which a plain max.x <= min.x would let
  // through.
  if (color.a <= 0.001f || !(max.x > min.x) || !(max.y > min.y)) return;
  // Each corner is x, y, u, v in strip order. v is 0 at the bottom, which suits pictures whose row
  // 0 is the bottom one.
  const float v[16] = {min.x, min.y, 0, 0, max.x, min.y, 1, 0, min.x, max.y, 0, 1, max.x, max.y, 1, 1};
  glBindVertexArray(gl_->quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->quadVbo);
  // All quads share this one buffer, so each is drawn before the next overwrites it.
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  // White times the tint is the tint, so texture 0 gives a plain rectangle.
  glBindTexture(GL_TEXTURE_2D, texture ? texture : gl_->white);
  glUniform4f(gl_->uiColor, color.r, color.g, color.b, color.a);
  glUniform4f(gl_->uiRect, min.x, min.y, max.x, max.y);
  glUniform1f(gl_->uiRadius, std::max(radius, 0.0f));
  glUniform1f(gl_->uiSoftness, std::max(softness, 0.0f));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.drawCalls;
}

// Opens a size on first use and keeps its slot even when both paths fail, so later calls return
// null without trying the disk again.
GlRenderer::Font* GlRenderer::FontFor(int size) {
  if (!ttfStarted_ || size <= 0) return nullptr;
  size = std::min(size, kMaxFontSize);
  auto& slot = fonts_[size];
  if (!slot) {
    slot = std::make_unique<Font>();
    slot->font = TTF_OpenFont(SALON_FONT_PATH, size);
    if (!slot->font) slot->font = TTF_OpenFont(SALON_FALLBACK_FONT_PATH, size);
    if (!slot->font) {
      // One message for the whole renderer, not one for each size.
      if (!fontMissingLogged_) {
        fontMissingLogged_ = true;
        log::Error(std::string("Fonts ") + SALON_FONT_PATH + " and " + SALON_FALLBACK_FONT_PATH +
                   " do not open; text is not drawn: " + TTF_GetError());
      }
    } else {
      slot->lineSkip = TTF_FontLineSkip(slot->font);
    }
  }
  return slot->font ? slot.get() : nullptr;
}

namespace {

// Bytes of a multi-byte UTF-8 character are all above '9', so splitting at digits cannot cut a
// character in two.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A line in pieces: digits each in a cell of the widest digit's advance (tabular figures,
// so a counter's digits are evenly spaced and its width keeps with its value), the rest
// in runs as the font sets them.
struct Piece {
  std::string text;
  int x = 0;  // where its glyphs start
};
struct LineLayout {
  std::vector<Piece> pieces;
  int width = 0;
};

// Copies the text because the C call needs a terminating zero, which a string_view may lack. Text
// that cannot be measured counts as 0 wide.
int Advance(TTF_Font* font, std::string_view text) {
  int w = 0, h = 0;
  return TTF_SizeUTF8(font, std::string(text).c_str(), &w, &h) == 0 ? w : 0;
}

// out.width serves as the pen position. With 10-pixel cells, "A7" whose A advances 12 and whose 7
// advances 8 puts the 7 at 12 + (10 - 8) / 2 = 13 and ends 22 wide.
LineLayout LayOut(TTF_Font* font, std::string_view line) {
  LineLayout out;
  int cell = 0;
  // All ten digits are measured, not just those in the line, so 111 and 888 come out equally wide.
  for (char d = '0'; d <= '9'; ++d) cell = std::max(cell, Advance(font, std::string_view(&d, 1)));
  for (size_t i = 0; i < line.size();) {
    if (IsDigit(line[i])) {
      const std::string digit(1, line[i]);
      out.pieces.push_back({digit, out.width + (cell - Advance(font, digit)) / 2});
      out.width += cell;
      ++i;
      continue;
    }
    // line[i] is not a digit here, so the run holds at least one byte and the outer loop always
    // advances.
    size_t end = i;
    while (end < line.size() && !IsDigit(line[end])) ++end;
    const std::string run(line.substr(i, end - i));
    out.pieces.push_back({run, out.width});
    out.width += Advance(font, run);
    i = end;
  }
  return out;
}

// The text's glyphs in white, as SDL_ttf draws them, row 0 at the bottom.
Image Rasterised(TTF_Font* font, const std::string& text) {
  Image out;
  SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
  if (!glyphs) return out;
  // This format is R, G, B, A in byte order on any machine, as the RGBA upload expects.
  if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0)) {
    out = Image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {  // SDL rows run top down
      // Rows are stepped by pitch, which may be larger than the width times 4.
      const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
      std::copy_n(src, static_cast<size_t>(rgba->w) * 4, out.pixel(0, rgba->h - 1 - y));
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
  }
  SDL_FreeSurface(glyphs);
  return out;
}

// A line with digits, piece by piece on one picture (white glyphs: coverage is alpha).
Image RasterisedTabular(TTF_Font* font, std::string_view line) {
  const LineLayout layout = LayOut(font, line);
  Image out(std::max(1, layout.width), std::max(1, TTF_FontHeight(font)));
  for (const Piece& piece : layout.pieces) {
    const Image glyphs = Rasterised(font, piece.text);
    for (int y = 0; y < std::min(glyphs.height, out.height); ++y)
      for (int x = 0; x < glyphs.width; ++x) {
        const int ox = piece.x + x;
        if (ox < 0 || ox >= out.width) continue;
        uint8_t* q = out.pixel(ox, out.height - glyphs.height + y);  // tops aligned
        const uint8_t* p = glyphs.pixel(x, y);
        // Where pieces overlap, the pixel with more coverage wins, so the blank margin of one
        // piece does not erase its neighbour's glyph.
        if (p[3] > q[3]) std::copy_n(p, 4, q);
      }
  }
  return out;
}

}  // namespace

// Finds or makes the texture of one line at a size in pixels. Colour is not part of the key,
// because the glyphs are white and DrawQuad tints them.
const GlRenderer::TextEntry* GlRenderer::TextFor(std::string_view line, int size) {
  if (line.empty()) return nullptr;
  Font* font = FontFor(size);
  if (!font) return nullptr;
  // Clamped as in FontFor, so sizes 600 and 512 find the same entry.
  size = std::min(size, kMaxFontSize);
  // The separator keeps size 1 with "2a" apart from size 12 with "a".
  std::string key = std::to_string(size) + '\x1f' + std::string(line);
  auto& slot = texts_[key];
  if (!slot) {
    slot = std::make_unique<TextEntry>();
    const bool digits = std::any_of(line.begin(), line.end(), IsDigit);
    const Image glyphs = digits ? RasterisedTabular(font->font, line) : Rasterised(font->font, std::string(line));
    // A line that fails to draw or exceeds the texture limit leaves an entry with tex 0, so it is
    // not rasterised again while that entry stays.
    if (!glyphs.empty() && glyphs.width <= gl_->maxTexture && glyphs.height <= gl_->maxTexture) {
      slot->tex = gl::MakeTexture(glyphs.width, glyphs.height, glyphs.rgba.data(), true);
      slot->width = glyphs.width;
      slot->height = glyphs.height;
    }
  }
  slot->lastUsed = frame_;
  return slot->tex ? slot.get() : nullptr;
}

// Returns a copy of a cached picture, keyed by font, width and text. The font is opened just for
// this call and closed once the glyphs are drawn.
Image GlRenderer::RenderGlyphs(std::string_view text, const char* fontPath, int width) {
  if (!ttfStarted_ || text.empty() || width <= 0) return {};
  const std::string key = std::string(fontPath) + '\x1f' + std::to_string(width) + '\x1f' + std::string(text);
  if (auto it = glyphPictures_.find(key); it != glyphPictures_.end()) return it->second;
  // Colour fonts carry fixed strikes: open at the strike's size, scale afterwards.
  TTF_Font* font = TTF_OpenFont(fontPath, kColourGlyphStrike);
  // Nothing is cached on this path, so the next call tries the font again.
  if (!font) {
    log::Error(std::string("Font ") + fontPath + " does not open; no picture drawn: " + TTF_GetError());
    return {};
  }
  // Pictures are scaled down but never up: 136 by 128 at a width of 64 becomes 64 by 128 * 64 /
  // 136 = 60, while one already narrower keeps its size.
  Image picture = Rasterised(font, std::string(text));
  TTF_CloseFont(font);
  // The emoji font has one strike, 136 px high: the picture is box-filtered to width.
  if (!picture.empty() && width < picture.width)
    picture = BoxFiltered(picture, width, std::max(1, picture.height * width / picture.width));
  return glyphPictures_[key] = std::move(picture);
}

// Measures at the drawable's pixel size and divides back to screen units, so the result agrees
// with what DrawText draws. Three lines with a skip of 30 at 2 pixels per unit are 30 * 3 / 2 = 45
// high.
Vec2 GlRenderer::MeasureText(std::string_view text, int size) {
  Font* font = FontFor(PixelSize(size));
  if (!font) return Renderer::MeasureText(text, size);
  const auto lines = gl::Lines(text);
  int width = 0;
  for (std::string_view line : lines) {
    // An empty line adds no width but still counts in the height.
    if (line.empty()) continue;
    // The same test as in TextFor, so the line is measured by the layout it will be drawn with.
    const bool digits = std::any_of(line.begin(), line.end(), IsDigit);
    width = std::max(width, digits ? LayOut(font->font, line).width : Advance(font->font, line));
  }
  const float k = PixelsPerUnit();
  return Vec2(static_cast<float>(width), static_cast<float>(font->lineSkip * static_cast<int>(lines.size()))) / k;
}

void GlRenderer::DrawRect(Vec2 min, Vec2 max, Color color) {
  BindScreen();
  BeginUi();
  DrawQuad(min, max, color, 0);
}

// pos is the bottom left corner of the whole block, not of its first line.
void GlRenderer::DrawText(Vec2 pos, std::string_view text, int size, Color color) {
  const int pixels = PixelSize(size);
  Font* font = FontFor(pixels);
  if (!font) return;
  BindScreen();
  BeginUi();
  const float k = PixelsPerUnit();
  const auto lines = gl::Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextEntry* t = TextFor(lines[i], pixels);
    // The position comes from i, so a line without a texture leaves its gap.
    if (!t) continue;
    // y runs up, so the first line sits highest: of three lines with a skip of 30 at 2 pixels per
    // unit, it starts 2 * 30 / 2 = 30 units above pos.y.
    const float bottom = pos.y + static_cast<float>((lines.size() - 1 - i) * font->lineSkip) / k;
    DrawQuad({pos.x, bottom}, {pos.x + static_cast<float>(t->width) / k, bottom + static_cast<float>(t->height) / k},
             color, t->tex);
  }
}

// Every call uploads the picture again into one scratch texture, which the next call overwrites.
void GlRenderer::DrawImage(Vec2 min, Vec2 max, const Image& image) {
  if (!gl::ValidImage(image) || image.width > gl_->maxTexture || image.height > gl_->maxTexture) return;
  BindScreen();
  BeginUi();
  glBindTexture(GL_TEXTURE_2D, gl_->scratch);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  DrawQuad(min, max, Color{1, 1, 1, 1}, gl_->scratch);
}

// Draws in list order with no depth test, so later entries cover earlier ones. Unlike DrawRect it
// does not bind the screen: the quads go to the framebuffer already bound.
void GlRenderer::DrawUi(const std::vector<UiDraw>& ui) {
  BeginUi();
  for (const UiDraw& d : ui) {
    if (d.kind == UiDraw::Kind::Text) {
      // Text without a texture is skipped; passing 0 on to DrawQuad would fill its box with
      // colour.
      if (const TextEntry* t = TextFor(d.text, PixelSize(d.size))) DrawQuad(d.min, d.max, d.color, t->tex);
    } else {
      DrawQuad(d.min, d.max, d.color, TextureOf(uiTextures_, d.image, GL_RGBA8, false), d.radius, d.softness);
    }
  }
}

// In the screen's units, of the text as rasterised for the drawable.
float GlRenderer::Metrics::LineSkip(int size) {
  const Font* font = r_.FontFor(r_.PixelSize(size));
  return font ? static_cast<float>(font->lineSkip) / r_.PixelsPerUnit() : 0.0f;
}

// Rasterises the line if it is not cached yet, so the box is that of the real picture and the
// texture is ready for drawing.
Vec2 GlRenderer::Metrics::LineBox(std::string_view line, int size) {
  const TextEntry* t = r_.TextFor(line, r_.PixelSize(size));
  return t ? Vec2(static_cast<float>(t->width), static_cast<float>(t->height)) / r_.PixelsPerUnit() : Vec2(0);
}

}  // namespace eng
