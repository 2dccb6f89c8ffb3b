// The host OS as the game sees it: the app's identity (package identifier and product
// name, build constants), opening a URL, and the clipboard.
//
// Each is an interface with a desktop implementation and a recording one for tests.
// On the desktop, a window opens URLs with SDL's opener and sets SDL's clipboard (those
// live in the video module, libsalon_video.so, and the runner installs them with a
// window); without a window the URL is only logged and the clipboard is kept in memory.
// Watchers (the trace, tests) see every URL that is accepted, whatever the host does.
//
// Does NOT: read the clipboard back from the host, or tell whether the host really
// opened the URL (the host reports nothing). Main thread only.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/watchers.h"

namespace eng {

// The app's package identifier (reverse domain, "com.example.app") and product name.
struct AppIdentity {
  std::string packageId;
  std::string productName;
  // The build's constants (CMake's SALON_PACKAGE_ID and SALON_PRODUCT_NAME).
  [[nodiscard]] static AppIdentity FromBuild();
};

struct OpenUrlRequest {
  std::string url;
};

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Hands the URL to the host. False (and an error line) for a URL that is not one: no
  // scheme, spaces or control characters, longer than kMaxUrl. A URL that is accepted
  // is seen by the watchers first; true then means the host took it.
  bool Open(std::string_view url);
  static constexpr size_t kMaxUrl = 8192;
  Watchers<OpenUrlRequest> opened;

 protected:
  virtual bool Launch(const std::string& url) = 0;
};

// True for "scheme:rest" with a letter first, then letters, digits, "+", "-", "."; no
// spaces or control characters anywhere.
[[nodiscard]] bool IsOpenableUrl(std::string_view url);

// "file://" and the absolute path, with every byte outside [A-Za-z0-9-._~/] escaped.
[[nodiscard]] std::string FileUrl(const std::filesystem::path& absolutePath);

// Without a window: logs the URL at information level and reports it taken.
class HeadlessUrlOpener final : public UrlOpener {
 protected:
  bool Launch(const std::string& url) override;
};

// Keeps every URL it is given, in order.
class RecordingUrlOpener final : public UrlOpener {
 public:
  [[nodiscard]] const std::vector<std::string>& urls() const { return urls_; }

 protected:
  bool Launch(const std::string& url) override;

 private:
  std::vector<std::string> urls_;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Replaces the clipboard's text; false when the host refused it (logged).
  virtual bool SetText(std::string_view text) = 0;
};

// Without a window: the clipboard of this process only, in memory.
class MemoryClipboard final : public Clipboard {
 public:
  bool SetText(std::string_view text) override;
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Keeps every text it is given, in order.
class RecordingClipboard final : public Clipboard {
 public:
  bool SetText(std::string_view text) override;
  [[nodiscard]] const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

}  // namespace eng
