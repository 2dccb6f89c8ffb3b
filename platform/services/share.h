// The share sheet: attach files, set a subject and a text, open.
//
// Open hands the request to the host and returns at once; the host reports nothing
// back (the game never learns whether the user shared). Watchers (the trace, tests) see
// every request first.
// A desktop has no share sheet of its own. With a window, the desktop sheet keeps the
// request for the game to show in its own share panel (panelRequest(): the picture, the
// subject, the text; the panel offers "copy link" through the Clipboard and "open
// picture" through the UrlOpener with FileUrl) until the panel calls ClosePanel. Without
// a window it only logs the request.
//
// Does NOT: check that the files exist or copy them (the host reads them when the user
// shares), or queue requests for the panel: a new request replaces the one showing.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/watchers.h"

namespace eng {

struct ShareRequest {
  std::vector<std::filesystem::path> files;
  std::string subject;
  std::string text;

  ShareRequest& AddFile(std::filesystem::path file) {
    files.push_back(std::move(file));
    return *this;
  }
  ShareRequest& SetSubject(std::string s) {
    subject = std::move(s);
    return *this;
  }
  ShareRequest& SetText(std::string t) {
    text = std::move(t);
    return *this;
  }
};

// The first "http://" or "https://" link in a text, up to the next space or line
// break; empty when there is none. What a share panel's "copy link" copies.
[[nodiscard]] std::string_view FindLink(std::string_view text);

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  void Open(ShareRequest request);
  Watchers<ShareRequest> opened;

  // The request the game's own share panel shows; null when there is none to show.
  [[nodiscard]] const ShareRequest* panelRequest() const { return panel_ ? &*panel_ : nullptr; }
  // Counts the requests handed to the panel: a new one, even equal to the last, is a new number.
  [[nodiscard]] uint64_t panelSerial() const { return panelSerial_; }
  void ClosePanel() { panel_.reset(); }

 protected:
  virtual void Show(ShareRequest request) = 0;
  void ShowInPanel(ShareRequest request) {
    panel_ = std::move(request);
    ++panelSerial_;
  }

 private:
  std::optional<ShareRequest> panel_;
  uint64_t panelSerial_ = 0;
};

// The desktop: the game's panel with a window, a log line without.
class DesktopShareSheet final : public ShareSheet {
 public:
  explicit DesktopShareSheet(bool window) : window_(window) {}
  [[nodiscard]] bool window() const { return window_; }

 protected:
  void Show(ShareRequest request) override;

 private:
  bool window_;
};

// Keeps every request, in order; usePanel makes it behave like a desktop with a window.
class RecordingShareSheet final : public ShareSheet {
 public:
  explicit RecordingShareSheet(bool usePanel = false) : usePanel_(usePanel) {}
  [[nodiscard]] const std::vector<ShareRequest>& requests() const { return requests_; }

 protected:
  void Show(ShareRequest request) override;

 private:
  bool usePanel_;
  std::vector<ShareRequest> requests_;
};

}  // namespace eng
