// Test support: a 64-bit hash of text (FNV-1a), and the scene's state as text, for
// tests that compare whole runs (determinism) by a hash and show the first difference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {
class World;
}

namespace test_support {

[[nodiscard]] uint64_t Hash(std::string_view text);

// One line per node, depth first in child order: its path, whether it is active
// itself, its local position, rotation (a quaternion with w >= 0) and scale rounded to
// 1e-4, then each component's class and whether it is enabled.
[[nodiscard]] std::string SceneText(const eng::World& world);

// The first line where a and b differ, with its number ("" when they are equal).
[[nodiscard]] std::string FirstDifference(std::string_view a, std::string_view b);

}  // namespace test_support
