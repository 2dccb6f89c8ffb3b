// Pieces the GL tests' scenes share.
#pragma once

#include <memory>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/drawables.h"
#include "platform/runtime/runner.h"

namespace gl_test {

inline constexpr const char* kNoOffscreenContext = "no offscreen GL ES 3 context on this machine";

// A runner on a real offscreen GL ES 3 context (llvmpipe here), or null on a machine
// without one: the caller skips then. Why it could not open is not logged into the test.
inline std::unique_ptr<eng::Runner> OpenOffscreen(eng::RunnerOptions options = {}) {
  options.video = eng::VideoMode::Offscreen;
  auto runner = std::make_unique<eng::Runner>(options);
  eng::log::Capture quiet;
  if (runner->Open() != eng::VideoMode::Offscreen) return nullptr;
  return runner;
}

// A light grey floor of 12 x 12 units at y = 0, facing up: what a shadow falls on.
inline eng::MeshRenderer& AddFloor(eng::World& world) {
  eng::Node& node = world.CreateNode("Floor");
  auto& floor = node.AddComponent<eng::MeshRenderer>();
  auto quad = std::make_shared<eng::Mesh>();
  quad->positions = {{-6, 0, -6}, {6, 0, -6}, {6, 0, 6}, {-6, 0, 6}};
  quad->normals.assign(4, eng::Vec3(0, 1, 0));
  quad->indices = {0, 1, 2, 0, 2, 3};
  floor.mesh = quad;
  floor.color = {0.8f, 0.8f, 0.8f, 1};
  return floor;
}

}  // namespace gl_test
