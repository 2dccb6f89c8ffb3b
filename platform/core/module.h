// Shared modules the engine loads only when a run needs them (video, network), so a
// run that never asks maps none of their libraries.
// Does NOT: unload a module (code of a module may outlive whoever loaded it).
#pragma once

#include <string>

namespace eng {

// The module, beside the executable first (the build tree, an installed game), then on
// the loader's path. Null, with the reason in why, when it does not load.
void* LoadModule(const char* fileName, std::string& why);

// The module's entry point; null, with the reason in why, when it has none.
void* ModuleSymbol(void* module, const char* fileName, const char* symbol, std::string& why);

}  // namespace eng
