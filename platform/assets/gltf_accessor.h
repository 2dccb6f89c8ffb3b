// Where a glTF accessor's elements lie in its buffer, checked before anything is
// allocated or copied. A model file is outside input: its counts, offsets and strides may
// be anything, so every size is worked out with arithmetic that cannot wrap.
// Does NOT: convert the elements (the mesh and skin readers do).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tinygltf {
class Model;
}

namespace eng::gltf_detail {

// More elements than any model of a phone game has: a count above it is damage.
inline constexpr size_t kMaxElements = size_t{1} << 24;

struct ElementBytes {
  const uint8_t* first = nullptr;  // the first element
  size_t stride = 0;               // from one element to the next
  size_t elementSize = 0;          // components x the component's size
  int componentSize = 0;
};

// count elements of `components` components of componentType, at byte `offset` of the
// buffer view `view`: each one whole inside the view and the view inside its buffer, the
// stride at least an element, count at most kMaxElements. nullopt with why otherwise.
[[nodiscard]] std::optional<ElementBytes> Locate(const tinygltf::Model& file, int view, size_t offset,
                                                 int componentType, size_t count, int components, std::string& why);

// count x components floats can be held (count within kMaxElements, no wrap).
[[nodiscard]] bool Holdable(size_t count, int components, std::string& why);

// "accessor 7 (mesh 'Body' primitive 0 POSITION)": how an error names an accessor.
[[nodiscard]] std::string AccessorName(int index, const std::string& what);

}  // namespace eng::gltf_detail
