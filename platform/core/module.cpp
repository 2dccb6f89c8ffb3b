/*
 * Opens shared modules with dlopen and looks up their entry points; failure is a null result with
 * the reason in why.
 */
#include "platform/core/module.h"

#include <dlfcn.h>

#include <filesystem>

namespace eng {

void* LoadModule(const char* fileName, std::string& why) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / fileName;
    if (void* h = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL)) return h;
  }
  if (void* h = ::dlopen(fileName, RTLD_NOW | RTLD_GLOBAL)) return h;
  // dlerror() describes the latest failure, so why tells of the loader's own search, not of the
  // try beside the executable.
  const char* err = ::dlerror();
  why = std::string("the module does not load: ") + (err ? err : fileName);
  return nullptr;
}

void* ModuleSymbol(void* module, const char* fileName, const char* symbol, std::string& why) {
  void* s = ::dlsym(module, symbol);
  if (!s) why = std::string("the module ") + fileName + " has no entry point " + symbol;
  return s;
}

}  // namespace eng
