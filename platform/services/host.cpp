/*
 * Checks URLs before they reach an opener, turns paths into file URLs, and implements the openers
 * and clipboards that need no window. Open is the gate: it tests length and form, tells the
 * watchers, and only then calls the virtual Launch, so a refused URL reaches neither.
 */
#include "platform/services/host.h"

#include "platform/log/log.h"

#ifndef SALON_PACKAGE_ID
#error "SALON_PACKAGE_ID comes from the build (CMake)"
#endif
#ifndef SALON_PRODUCT_NAME
#error "SALON_PRODUCT_NAME comes from the build (CMake)"
#endif

namespace eng {
namespace {

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool IsUnreservedPathChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

AppIdentity AppIdentity::FromBuild() { return {SALON_PACKAGE_ID, SALON_PRODUCT_NAME}; }

// Only the form is checked, not whether the scheme is known: "a:" passes, while ":x" and "1a:x"
// fail.
bool IsOpenableUrl(std::string_view url) {
  const size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(url[i], i == 0)) return false;
  // Unsigned, so that UTF-8 bytes from 0x80 up pass; as negative chars they would compare below
  // the space.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

std::string FileUrl(const std::filesystem::path& absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // Works byte by byte: a space (0x20) gives "%20", and a two-byte character such as C3 A9 gives
  // "%C3%A9". The unsigned type keeps c >> 4 within 0 to 15, the range of kHex.
  for (unsigned char c : absolutePath.string()) {
    if (IsUnreservedPathChar(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool UrlOpener::Open(std::string_view url) {
  if (url.size() > kMaxUrl || !IsOpenableUrl(url)) {
    log::Error("host: not a URL that can be opened: '" + std::string(url.substr(0, 200)) + "'");
    return false;
  }
  // Copied before the watchers run, so Launch gets the text that was checked even if one of them
  // changes the caller's buffer.
  const std::string text(url);
  opened.Notify({text});
  return Launch(text);
}

bool HeadlessUrlOpener::Launch(const std::string& url) {
  log::Info("host: no window to open " + url + " in");
  return true;
}

bool RecordingUrlOpener::Launch(const std::string& url) {
  urls_.push_back(url);
  return true;
}

bool MemoryClipboard::SetText(std::string_view text) {
  text_ = text;
  return true;
}

bool RecordingClipboard::SetText(std::string_view text) {
  texts_.emplace_back(text);
  return true;
}

}  // namespace eng
