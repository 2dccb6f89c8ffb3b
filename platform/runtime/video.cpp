#include "platform/runtime/video.h"

#include "platform/core/module.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa's EGL and llvmpipe keep a few allocations per context past eglTerminate. The
// video module keeps those libraries loaded (SDL would unload them at shutdown and
// leave the leak checker nothing to name), and they are named here, in every program
// that may load the module.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL\nleak:libEGL_mesa\nleak:libglapi\nleak:libGLESv2\nleak:swrast_dri\nleak:libLLVM\n";
}
#endif

namespace eng {
namespace {
constexpr const char* kModule = "libsalon_video.so";
}  // namespace

std::unique_ptr<VideoBackend> OpenVideo(bool offscreen, const RunnerOptions& options, std::string& why) {
  // Loaded once and kept: the renderer's code must outlive every engine that used it.
  static void* module = nullptr;
  if (!module) module = LoadModule(kModule, why);
  if (!module) return nullptr;
  using Open = VideoBackend* (*)(bool, const RunnerOptions*, std::string*);
  auto open = reinterpret_cast<Open>(ModuleSymbol(module, kModule, "salon_open_video", why));
  if (!open) return nullptr;
  return std::unique_ptr<VideoBackend>(open(offscreen, &options, &why));
}

}  // namespace eng
