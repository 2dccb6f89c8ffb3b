/*
 * Hands a share request to the watchers and then to Show, which opens the panel, logs the request
 * or stores it, and also finds the first web link in a text.
 */
#include "platform/services/share.h"

#include "platform/log/log.h"

namespace eng {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string_view FindLink(std::string_view text) {
  size_t start = std::string_view::npos;
  // A missing scheme yields npos, the largest size_t, so min keeps the earliest match. The view
  // returned below borrows from text.
  for (std::string_view scheme : {"https://", "http://"}) start = std::min(start, text.find(scheme));
  if (start == std::string_view::npos) return {};
  const size_t end = text.find_first_of(" \t\r\n", start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

void ShareSheet::Open(ShareRequest request) {
  // Notified first, because the next line moves the request away.
  opened.Notify(request);
  Show(std::move(request));
}

void DesktopShareSheet::Show(ShareRequest request) {
  if (window_) {
    ShowInPanel(std::move(request));
    return;
  }
  std::string files;
  for (const auto& f : request.files) files += (files.empty() ? "" : ", ") + f.string();
  log::Info("host: no share sheet; would share [" + files + "] subject '" + Escaped(request.subject) + "' text '" +
            Escaped(request.text) + "'");
}

void RecordingShareSheet::Show(ShareRequest request) {
  // Stored as a copy, since the panel may take the original.
  requests_.push_back(request);
  if (usePanel_) ShowInPanel(std::move(request));
}

}  // namespace eng
