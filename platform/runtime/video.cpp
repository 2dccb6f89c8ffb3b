#include "platform/runtime/video.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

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

// Beside the executable first (the build tree, an installed game), then the loader's path.
void* LoadModule(std::string& why) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / kModule;
    if (void* h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL)) return h;
  }
  if (void* h = ::dlopen(kModule, RTLD_NOW | RTLD_GLOBAL)) return h;
  const char* err = ::dlerror();
  why = std::string("the video module does not load: ") + (err ? err : kModule);
  return nullptr;
}

}  // namespace

std::unique_ptr<VideoBackend> OpenVideo(bool offscreen, const RunnerOptions& options, std::string& why) {
  // Loaded once and kept: the renderer's code must outlive every engine that used it.
  static void* module = nullptr;
  if (!module) module = LoadModule(why);
  if (!module) return nullptr;
  using Open = VideoBackend* (*)(bool, const RunnerOptions*, std::string*);
  auto open = reinterpret_cast<Open>(::dlsym(module, "salon_open_video"));
  if (!open) {
    why = std::string("the video module has no entry point: ") + kModule;
    return nullptr;
  }
  return std::unique_ptr<VideoBackend>(open(offscreen, &options, &why));
}

}  // namespace eng
