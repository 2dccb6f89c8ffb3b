// The web build's stand-in for libepoxy: WebGL 2 is GL ES 3.0 and emscripten links its
// functions directly, so no loader is needed; the two queries the renderer asks of
// epoxy answer from the context.
#pragma once

#include <GLES3/gl3.h>

#include <cstdio>

inline bool epoxy_is_desktop_gl() { return false; }

// The version as major * 10 + minor, from "OpenGL ES 3.0 (WebGL 2.0 ...)".
inline int epoxy_gl_version() {
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  if (text && std::sscanf(text, "OpenGL ES %d.%d", &major, &minor) == 2) return major * 10 + minor;
  return 0;
}
