// The host through SDL, for a window (video module): URLs opened with SDL_OpenURL (the
// desktop's default handler, started without a shell) and SDL's clipboard.
// Does NOT: work without SDL's video started (the video module has started it).
#pragma once

#include "platform/services/host.h"

namespace eng {

class SdlUrlOpener final : public UrlOpener {
 protected:
  bool Launch(const std::string& url) override;
};

class SdlClipboard final : public Clipboard {
 public:
  bool SetText(std::string_view text) override;
};

}  // namespace eng
