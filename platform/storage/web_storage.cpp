#include "platform/storage/web_storage.h"

#include <emscripten.h>

// The state lives on the page (Module.salonStorage, made by web/pre.js), since the
// copy's completion arrives as a JavaScript callback.
EM_JS(void, salon_persist_files, (), { Module.salonStorage.persist(); });
EM_JS(int, salon_persisting, (), { return Module.salonStorage.busy ? 1 : 0; });

namespace eng::web {

void PersistFiles() { salon_persist_files(); }
bool Persisting() { return salon_persisting() != 0; }

}  // namespace eng::web
