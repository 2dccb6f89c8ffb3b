/*
 * Shows the share sheet's current request as a card over the game, driven by two hooks that share
 * one state. The pointer hook hit-tests the buttons and acts on them, and the render hook takes
 * over the finished picture and draws. Both first call Follow, which compares the sheet's serial
 * with the last one seen, so whichever runs first after a new request resets the state and starts
 * the picture's read. The worker gets copies of the path and layout and hands back its result
 * through a future, so it never touches the shared state. Positions come from the screen size on
 * each call, with y growing upwards.
 */
#include "platform/services/share_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/assets/image.h"
#include "platform/core/context.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/services/ads.h"
#include "platform/services/services.h"
#include "platform/storage/png.h"

namespace eng {
namespace {

// By OverlayPress index.
enum class PanelButton { None = OverlayPress::kNone, CopyLink, OpenPicture, Close };

// Shrunk to width x height, never grown.
Image Shrunk(const Image& src, int width, int height) {
  // A size of zero or less, as Fit gives for an empty box, returns the source at full size. If
  // only one side is smaller than the source, std::min keeps the other from growing.
  if (src.empty() || width <= 0 || height <= 0 || (width >= src.width && height >= src.height)) return src;
  return BoxFiltered(src, std::min(width, src.width), std::min(height, src.height));
}

// An empty image means the read failed, and why then holds the reason TakePicture logs.
struct LoadedPicture {
  std::optional<Image> image;
  std::string why;
};

// The worker's part: read, decode and scale to the picture box; no log.
LoadedPicture LoadPicture(const std::filesystem::path& file, SharePanelLayout layout) {
  LoadedPicture out;
  auto image = ReadPng(file, out.why);
  if (!image) return out;
  // The layout is the one from when the request was first seen. After a resize Draw fits these
  // same pixels into the new box, without a second read.
  const ScreenRect fit = layout.Fit(image->width, image->height);
  out.image = Shrunk(*image, static_cast<int>(std::lround(fit.width)), static_cast<int>(std::lround(fit.height)));
  return out;
}

// Touched by the main thread only. With neither a picture nor pictureFailed set, the read is still
// under way and the card says so.
struct PanelState {
  Context* engine = nullptr;
  uint64_t serial = 0;  // of the request the picture belongs to
  // A future from std::async waits for its task when it is replaced or destroyed, so at most one
  // read runs at a time and none outlives this state.
  std::future<LoadedPicture> loading;
  std::optional<Image> picture;
  // Also set for a request without files, which has nothing to load.
  bool pictureFailed = false;
  OverlayPress press;
  // The note shows while the engine's time is below this: a copy at 10.0 shows it until 11.5.
  double copiedUntil = -1;         // engine seconds
  std::vector<std::string> lines;  // the request's text, wrapped for the screen of linesFor
  Screen linesFor{0, 0};

  // May be null. Once request() has returned a request, the sheet is there and can be
  // dereferenced.
  [[nodiscard]] ShareSheet* sheet() const { return engine->services().share.get(); }
  [[nodiscard]] const ShareRequest* request() const {
    ShareSheet* s = sheet();
    return s ? s->panelRequest() : nullptr;
  }

  // A new request: its picture is read afresh, and the buttons start from nothing.
  void Follow(const ShareRequest& r, const ShareSheet& s, const SharePanelLayout& layout) {
    // The serial is compared, not the content, so opening an equal request again still starts
    // over. The sheet counts up before a request can be seen, so the first one is 1 and differs
    // from the initial 0.
    if (serial == s.panelSerial()) return;
    serial = s.panelSerial();
    picture.reset();
    pictureFailed = false;
    press.Reset();
    copiedUntil = -1;
    lines.clear();
    linesFor = {0, 0};
    // Must come before the early return below: otherwise a request without files would receive the
    // previous request's picture in TakePicture.
    loading = {};
    if (r.files.empty()) {
      pictureFailed = true;
      return;
    }
    // The async policy matters: a deferred task never reports ready to the poll in TakePicture,
    // and the card would stay at loading.
    loading = std::async(std::launch::async, LoadPicture, r.files.front(), layout);
  }

  void TakePicture() {
    // The zero wait only polls, so drawing never stalls here. get() leaves the future invalid, so
    // each result is taken, and a failure logged, once.
    if (!loading.valid() || loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    LoadedPicture loaded = loading.get();
    if (loaded.image) {
      picture = std::move(loaded.image);
    } else {
      pictureFailed = true;
      log::Error("share panel: " + loaded.why);
    }
  }

  [[nodiscard]] static PanelButton ButtonAt(const SharePanelLayout& l, Vec2 p) {
    if (l.copyLink.Contains(p)) return PanelButton::CopyLink;
    if (l.openPicture.Contains(p)) return PanelButton::OpenPicture;
    if (l.close.Contains(p)) return PanelButton::Close;
    return PanelButton::None;
  }

  // r refers to the request inside the sheet, and ClosePanel destroys it, so nothing may use r
  // after the Close case.
  void Act(PanelButton button, const ShareRequest& r) {
    Services& s = engine->services();
    switch (button) {
      case PanelButton::CopyLink: {
        // Without a link in the text, the whole text is what there is to copy.
        const std::string_view link = FindLink(r.text);
        // The copied note is set only when the clipboard reports success.
        if (s.clipboard && s.clipboard->SetText(link.empty() ? std::string_view(r.text) : link))
          copiedUntil = engine->world().time() + SharePanel::kCopiedSeconds;
        break;
      }
      case PanelButton::OpenPicture:
        if (!r.files.empty() && s.urls) {
          std::error_code ec;
          const std::filesystem::path file = std::filesystem::absolute(r.files.front(), ec);
          if (!ec) s.urls->Open(FileUrl(file));
        }
        break;
      case PanelButton::Close: sheet()->ClosePanel(); break;
      case PanelButton::None: break;
    }
  }

  bool HandlePointer(const Input& input) {
    const ShareRequest* r = request();
    if (!r) {
      press.Reset();
      return false;
    }
    const SharePanelLayout layout = SharePanelLayout::For(engine->screen());
    // Comes before Track, so a press begun on an earlier request is forgotten before this input
    // counts.
    Follow(*r, *sheet(), layout);
    const int hit = static_cast<int>(ButtonAt(layout, input.position()));
    Act(static_cast<PanelButton>(press.Track(input.rawPressed(), input.rawReleased(), hit)), *r);
    // Also true for the release that has just closed the card, so that release is not passed on as
    // a free one.
    return true;
  }

  void Draw() {
    const ShareRequest* r = request();
    if (!r) {
      // Closed: the picture is not kept; a later request reads its own.
      if (serial != 0 && (picture || loading.valid())) {
        // serial stays as it is: the next request has a new number, so Follow will read its
        // picture.
        picture.reset();
        loading = {};
      }
      return;
    }
    Renderer& g = engine->renderer();
    const SharePanelLayout l = SharePanelLayout::For(engine->screen());
    Follow(*r, *sheet(), l);
    TakePicture();

    const Color ink{0.16f, 0.13f, 0.17f, 1}, soft{0.45f, 0.42f, 0.47f, 1}, white{1, 1, 1, 1};
    auto centred = [&g](const ScreenRect& box, std::string_view text, int size, Color color) {
      const Vec2 m = g.MeasureText(text, size);
      g.DrawText({box.x + (box.width - m.x) * 0.5f, box.y + (box.height - m.y) * 0.5f}, text, size, color);
    };
    g.DrawRect(l.shade.min(), l.shade.max(), {0.05f, 0.04f, 0.06f, 0.6f});
    g.DrawRect(l.card.min(), l.card.max(), {0.99f, 0.97f, 0.98f, 1});

    const std::string subject = r->subject.empty() ? std::string("Share") : r->subject;
    const Vec2 sm = g.MeasureText(subject, l.subjectSize);
    g.DrawText({l.subject.x, l.subject.y + (l.subject.height - sm.y) * 0.5f}, subject, l.subjectSize, ink);

    if (picture) {
      const ScreenRect fit = l.Fit(picture->width, picture->height);
      // Drawn first and 3 pixels larger on each side, which leaves a thin frame around the
      // picture.
      g.DrawRect(fit.min() - Vec2(3), fit.max() + Vec2(3), {0.85f, 0.82f, 0.86f, 1});
      g.DrawImage(fit.min(), fit.max(), *picture);
    } else {
      g.DrawRect(l.picture.min(), l.picture.max(), {0.92f, 0.9f, 0.93f, 1});
      centred(l.picture, pictureFailed ? SharePanel::kNoPicture : SharePanel::kLoading, l.textSize, soft);
    }

    // Wrapping measures the text many times, so the lines are kept until the screen changes or
    // Follow sets linesFor back to 0 x 0.
    if (linesFor != engine->screen()) {
      lines = WrapText(g, r->text, l.textSize, l.text.width);
      linesFor = engine->screen();
    }
    const float lineHeight = g.MeasureText("Ag", l.textSize).y;
    // Lines go down from the box's upper edge. With the box at y 228, 150 high, and lines of 30,
    // five are drawn, at 348 down to 228. An empty line takes its height too.
    float top = l.text.y + l.text.height;
    for (const std::string& line : lines) {
      if (top - lineHeight < l.text.y) break;  // what does not fit is cut, never drawn over the buttons
      top -= lineHeight;
      if (!line.empty()) g.DrawText({l.text.x, top}, line, l.textSize, ink);
    }

    const Color button{0.93f, 0.42f, 0.55f, 1}, held{0.78f, 0.3f, 0.43f, 1};
    auto drawButton = [&](const ScreenRect& box, PanelButton which, const char* caption, Color color) {
      g.DrawRect(box.min(), box.max(), press.held() == static_cast<int>(which) ? held : color);
      centred(box, caption, l.buttonSize, white);
    };
    drawButton(l.copyLink, PanelButton::CopyLink, SharePanel::kCopyLink, button);
    drawButton(l.openPicture, PanelButton::OpenPicture, SharePanel::kOpenPicture, button);
    drawButton(l.close, PanelButton::Close, SharePanel::kClose, {0.55f, 0.52f, 0.58f, 1});
    if (engine->world().time() < copiedUntil) {
      // The note goes into the gap that For leaves between the copy button and the text.
      const ScreenRect note{l.copyLink.x, l.copyLink.y + l.copyLink.height, l.copyLink.width,
                            l.text.y - l.copyLink.y - l.copyLink.height};
      centred(note, SharePanel::kLinkCopied, l.textSize, soft);
    }
  }
};

// Splits one line (no line breaks) into pieces no wider than width.
void WrapLine(Renderer& r, std::string_view line, int size, float width, std::vector<std::string>& out) {
  // Greedy: a word joins the current line if the result fits, else the line is emitted. With room
  // for five equal letters, "ab cde fghijklm" gives "ab", "cde", "fghij", "klm". Spaces at the
  // start of a line are dropped.
  std::string current;
  auto fits = [&](std::string_view s) { return r.MeasureText(s, size).x <= width; };
  size_t i = 0;
  while (i <= line.size()) {
    const size_t space = line.find(' ', i);
    const std::string_view word = line.substr(i, space == std::string_view::npos ? std::string_view::npos : space - i);
    const std::string joined = current.empty() ? std::string(word) : current + " " + std::string(word);
    if (fits(joined)) {
      current = joined;
    } else {
      if (!current.empty()) out.push_back(std::move(current));
      current.clear();
      // A word wider than the line (a link) is cut where it must be.
      std::string piece;
      for (char c : word) {
        // Each piece keeps at least one char, even when width is less than that, so no empty
        // pieces come out. A word that fits by itself passes through whole.
        if (!piece.empty() && !fits(piece + c)) {
          out.push_back(std::move(piece));
          piece.clear();
        }
        piece += c;
      }
      current = std::move(piece);
    }
    if (space == std::string_view::npos) break;
    i = space + 1;
  }
  // Unconditional, so an empty line still yields one empty entry.
  out.push_back(std::move(current));
}

}  // namespace

// 144 for 1080 x 1920, and the same for 1920 x 1080.
float SharePanelLayout::MinButtonSide(const Screen& screen) {
  return kFingerShare * static_cast<float>(std::min(screen.width, screen.height));
}

SharePanelLayout SharePanelLayout::For(const Screen& screen) {
  const auto w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const float u = std::min(w / 720.0f, h / 1280.0f);  // the card is drawn for 720 x 1280
  SharePanelLayout l;
  l.shade = {0, 0, w, h};
  // Clear of a standard banner at the top, whose height grows with the width.
  const float banner = AdNetwork::BannerRect(screen, AdSize::Banner, AdPosition::Top).height;
  // The top margin is whichever is larger, the design's 140 units or the banner plus 20.
  const float top = std::max(140 * u, banner + 20 * u), bottom = 40 * u;
  const float cardWidth = std::min(w - 72 * u, 648 * u), cardHeight = std::min(h - top - bottom, 1060 * u);
  l.card = {(w - cardWidth) * 0.5f, bottom + (h - top - bottom - cardHeight) * 0.5f, cardWidth, cardHeight};
  const float pad = 28 * u, cardTop = l.card.y + l.card.height;
  const float finger = MinButtonSide(screen);
  // The finger size wins on wide screens: at 1920 x 1080 u is 0.84375, so 90 units are about 76
  // pixels, and the buttons become 144 high.
  const float row = std::max(finger, 64 * u), buttonHeight = std::max(finger, 90 * u);
  const float closeWidth = std::max(finger, 150 * u);
  l.close = {l.card.x + l.card.width - pad - closeWidth, cardTop - pad - row, closeWidth, row};
  l.subject = {l.card.x + pad, cardTop - pad - row, l.card.width - 3 * pad - l.close.width, row};
  const float buttonWidth = (l.card.width - 3 * pad) * 0.5f;
  l.copyLink = {l.card.x + pad, l.card.y + pad, buttonWidth, buttonHeight};
  l.openPicture = {l.copyLink.x + buttonWidth + pad, l.copyLink.y, buttonWidth, buttonHeight};
  l.text = {l.card.x + pad, l.copyLink.y + l.copyLink.height + 44 * u, l.card.width - 2 * pad, 150 * u};
  const float pictureBottom = l.text.y + l.text.height + 20 * u;
  // The picture gets what the rows above and below leave. On a very small screen that can be
  // nothing, which Fit answers with an empty rectangle.
  l.picture = {l.card.x + pad, pictureBottom, l.card.width - 2 * pad, l.subject.y - 20 * u - pictureBottom};
  l.subjectSize = std::max(12, static_cast<int>(std::lround(40 * u)));
  l.textSize = std::max(10, static_cast<int>(std::lround(26 * u)));
  l.buttonSize = std::max(10, static_cast<int>(std::lround(32 * u)));
  return l;
}

// The scale may exceed 1, so small images are enlarged: 100 x 50 in a 600 x 600 box fills 600 x
// 300. Flooring keeps to whole pixels: 1080 x 1920 in that box scales by 0.3125 to 337 x 600.
ScreenRect SharePanelLayout::Fit(int imageWidth, int imageHeight) const {
  if (imageWidth <= 0 || imageHeight <= 0 || picture.width <= 0 || picture.height <= 0)
    return {picture.center().x, picture.center().y, 0, 0};
  const float scale =
      std::min(picture.width / static_cast<float>(imageWidth), picture.height / static_cast<float>(imageHeight));
  const float fw = std::floor(static_cast<float>(imageWidth) * scale),
              fh = std::floor(static_cast<float>(imageHeight) * scale);
  return {std::floor(picture.center().x - fw * 0.5f), std::floor(picture.center().y - fh * 0.5f), fw, fh};
}

// Each line break starts a new entry: "a\n\nb" gives "a", "" and "b", and an empty text gives one
// empty line.
std::vector<std::string> WrapText(Renderer& renderer, const std::string& text, int size, float width) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    WrapLine(renderer, std::string_view(text).substr(start, end == std::string::npos ? std::string::npos : end - start),
             size, width, out);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

void SharePanel::Install(Context& engine) {
  // Both hooks hold the pointer, so the state lives until the last of them is gone.
  auto state = std::make_shared<PanelState>();
  state->engine = &engine;  // the hooks live inside this engine
  engine.AddPointerInterceptor([state](const Input& input) { return state->HandlePointer(input); });
  engine.AddRenderHook([state] { state->Draw(); });
}

}  // namespace eng
