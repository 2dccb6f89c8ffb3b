#include "platform/core/object.h"

namespace eng {
namespace internal {
constinit ObjectTable::Pool ObjectTable::pool;
}  // namespace internal

Object::Object() : id_(internal::ObjectTable::pool.Create(this)) {}

Object::~Object() { Retire(); }

void Object::Retire() noexcept {
  if (retired_) return;
  retired_ = true;
  internal::ObjectTable::pool.Destroy(id_);  // every Ref to this object now tests false
}

}  // namespace eng
