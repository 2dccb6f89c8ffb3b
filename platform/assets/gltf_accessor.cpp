/*
 * Turns a glTF accessor's numbers into a checked pointer and stride, so that readers can walk the
 * elements without testing bounds again. Locate first has Holdable bound the count, then follows
 * the view to its buffer and proves that both ranges fit before it forms a pointer. A failed check
 * leaves its reason in why, which callers can join to the text from AccessorName.
 */
#include "platform/assets/gltf_accessor.h"

#include <tiny_gltf.h>

namespace eng::gltf_detail {

bool Holdable(size_t count, int components, std::string& why) {
  size_t total = 0;
  // components is tested first because a negative value cast to size_t would become a huge factor.
  if (components <= 0 || count > kMaxElements ||
      __builtin_mul_overflow(count, static_cast<size_t>(components), &total)) {
    why = "a count of " + std::to_string(count) + " elements, more than a model holds";
    return false;
  }
  return true;
}

std::optional<ElementBytes> Locate(const tinygltf::Model& file, int view, size_t offset, int componentType,
                                   size_t count, int components, std::string& why) {
  if (!Holdable(count, components, why)) return std::nullopt;
  if (view < 0 || static_cast<size_t>(view) >= file.bufferViews.size()) {
    why = "no buffer view " + std::to_string(view);
    return std::nullopt;
  }
  const tinygltf::BufferView& v = file.bufferViews[static_cast<size_t>(view)];
  if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= file.buffers.size()) {
    why = "buffer view " + std::to_string(view) + " names no buffer";
    return std::nullopt;
  }
  const std::vector<unsigned char>& data = file.buffers[static_cast<size_t>(v.buffer)].data;
  // tinygltf gives -1 for a component type it doesn't know, hence the signed int and the test
  // before the cast below.
  const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(componentType));
  if (size <= 0) {
    why = "an unknown component type " + std::to_string(componentType);
    return std::nullopt;
  }
  ElementBytes e;
  e.componentSize = size;
  e.elementSize = static_cast<size_t>(size) * static_cast<size_t>(components);
  // A byteStride of 0 means tightly packed elements.
  e.stride = v.byteStride ? v.byteStride : e.elementSize;
  if (e.stride < e.elementSize) {
    why = "a stride of " + std::to_string(e.stride) + " bytes, smaller than its " + std::to_string(e.elementSize) +
          "-byte element";
    return std::nullopt;
  }
  // The view inside its buffer, then the elements inside the view: (count - 1) x stride +
  // element, from offset, all without wrapping.
  size_t viewEnd = 0, need = 0, end = 0;
  // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at stride
  // 16 need 2 x 16 + 12 = 44. With a count of 0, need stays 0 and count - 1 is never evaluated,
  // but offset must still lie within the view.
  const bool wraps = __builtin_add_overflow(v.byteOffset, v.byteLength, &viewEnd) ||
                     (count > 0 && (__builtin_mul_overflow(count - 1, e.stride, &need) ||
                                    __builtin_add_overflow(need, e.elementSize, &need))) ||
                     __builtin_add_overflow(offset, need, &end);
  if (wraps || viewEnd > data.size() || end > v.byteLength) {
    why = "data past its buffer";
    return std::nullopt;
  }
  e.first = data.data() + v.byteOffset + offset;
  return e;
}

std::string AccessorName(int index, const std::string& what) {
  return "accessor " + std::to_string(index) + " (" + what + ")";
}

}  // namespace eng::gltf_detail
