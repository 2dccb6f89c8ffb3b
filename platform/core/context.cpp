/*
 * Numbers types from 0 up, process-wide, as their registries are first asked for.
 */
#include "platform/core/context.h"

namespace eng {

namespace internal {
uint32_t NextRegistrySlot() {
  static uint32_t next = 0;
  return next++;
}
}  // namespace internal

Context::~Context() = default;

}  // namespace eng
