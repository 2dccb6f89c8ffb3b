// The desktop's share panel: what a window shows for a share, since a desktop has no
// share sheet of its own. While the share sheet holds a request for the panel
// (ShareSheet::panelRequest()), a card over the game shows the picture (the request's
// first file), the subject and the text, with three buttons:
//   "Copy link"     the text's first web link (FindLink) to the Clipboard;
//   "Open picture"  the picture's file:// URL (FileUrl) to the UrlOpener;
//   "Close"         ShareSheet::ClosePanel.
// A button acts on a press and a release both inside it. While the card shows it takes
// the pointer, so the game underneath sees no finger.
//
// The picture is read and scaled to the card on a worker thread (a 1080 x 1920 PNG takes
// tens of milliseconds to decode); the card says "Loading picture..." until it is
// there, and says so when the picture cannot be read (nothing is logged from the
// worker; the main thread logs the reason once).
//
// Does NOT: keep a queue (a new request replaces the one showing, as the sheet does),
// draw with the null renderer (headless, the sheet only logs), or read the clipboard.
// Main thread only, except the picture's read.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/overlay_button.h"

namespace eng {

class Context;
class Renderer;
struct Screen;

// Where everything of the card goes on a screen, in proportion to its size.
struct SharePanelLayout {
  ScreenRect shade;  // the whole screen, dimmed
  ScreenRect card;
  ScreenRect subject;  // one line at the top of the card
  ScreenRect picture;  // the box the picture is fitted into (aspect kept, centred)
  ScreenRect text;     // the text, wrapped
  ScreenRect copyLink;
  ScreenRect openPicture;
  ScreenRect close;
  int subjectSize = 0;  // font sizes in pixels
  int textSize = 0;
  int buttonSize = 0;
  // A finger's touch target: 48 CSS pixels of a phone 360 wide, so 144 pixels of the
  // 1080-wide screen; the share of the screen's shorter side.
  static constexpr float kFingerShare = 48.0f / 360.0f;
  [[nodiscard]] static float MinButtonSide(const Screen& screen);

  [[nodiscard]] static SharePanelLayout For(const Screen& screen);
  // The part of picture that an image of this size fills, aspect kept, centred.
  [[nodiscard]] ScreenRect Fit(int imageWidth, int imageHeight) const;
};

// text broken into lines no wider than width at size: at spaces, and inside a word (a
// link) that is wider than a line; the text's own line breaks are kept, empty lines too.
[[nodiscard]] std::vector<std::string> WrapText(Renderer& renderer, const std::string& text, int size, float width);

class SharePanel {
 public:
  static constexpr const char* kCopyLink = "Copy link";
  static constexpr const char* kOpenPicture = "Open picture";
  static constexpr const char* kClose = "Close";
  static constexpr const char* kLoading = "Loading picture...";
  static constexpr const char* kNoPicture = "The picture cannot be shown.";
  static constexpr const char* kLinkCopied = "Link copied";
  static constexpr double kCopiedSeconds = 1.5;  // how long "Link copied" shows

  // Shows the panel in this engine from now on (once per engine): takes the pointer
  // while a request shows and draws the card over everything drawn before it.
  static void Install(Context& engine);
};

}  // namespace eng
