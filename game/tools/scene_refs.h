// Scene references of the tools, resolved with a message that names the field, so a
// scene with a hole in it says which hole.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/setup_error.h"

namespace tools {

template <class T>
T& Need(const eng::Ref<T>& ref, std::string_view field) {
  if (T* p = ref.get()) return *p;
  throw eng::SetupError(std::string(field) + (ref.id().index == 0 ? " is not set" : " was destroyed"));
}

}  // namespace tools
