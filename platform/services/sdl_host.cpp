/*
 * Passes URLs and clipboard text to SDL, turning its zero for success into true and logging
 * SDL_GetError on failure.
 */
#include "platform/services/sdl_host.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/log/log.h"

namespace eng {

bool SdlUrlOpener::Launch(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) == 0) return true;
  log::Error("host: the desktop did not open " + url + ": " + SDL_GetError());
  return false;
}

bool SdlClipboard::SetText(std::string_view text) {
  // SDL takes a null-terminated string, which a string_view does not promise.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) == 0) return true;
  log::Error(std::string("host: the clipboard refused the text: ") + SDL_GetError());
  return false;
}

}  // namespace eng
