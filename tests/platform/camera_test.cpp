// The main camera's conversions between screen and world: a screen point with a depth
// lands on the plane that far along the camera's forward, the screen's centre on its
// axis and its edges on the field of view, whatever the camera's pose; the two
// conversions undo each other.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "platform/render/camera.h"
#include "tests/platform/core_probe.h"

namespace cameratest {
namespace {

using eng::Vec3;

struct Pose {
  const char* name;
  Vec3 position;
  Vec3 euler;
  float fieldOfView;
};
void PrintTo(const Pose& p, std::ostream* os) { *os << p.name; }

class ScreenToWorld : public coretest::CoreTest, public ::testing::WithParamInterface<Pose> {
 protected:
  ScreenToWorld() {
    engine.screen() = {720, 1280};
    eng::Node& n = world.CreateNode("Main Camera");
    n.SetTag("MainCamera");
    n.SetPosition(GetParam().position);
    n.SetEulerAngles(GetParam().euler);
    camera = &n.AddComponent<eng::Camera>();
    camera->fieldOfView = GetParam().fieldOfView;
  }
  eng::Camera* camera = nullptr;
};

bool Near(Vec3 a, Vec3 b, float eps) { return glm::length(a - b) < eps; }

TEST_P(ScreenToWorld, PutsTheScreenPointAtItsDepthAlongTheForward) {
  const eng::Node& n = camera->node();
  const float tanHalf = std::tan(glm::radians(camera->fieldOfView) / 2);
  for (float depth : {0.5f, 6.0f, 25.0f}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    const Vec3 centre = camera->ScreenToWorldPoint({360, 640, depth});
    EXPECT_TRUE(Near(centre, n.position() + n.forward() * depth, 1e-4f));
    // The top edge and the right edge, on the field of view.
    const Vec3 top = camera->ScreenToWorldPoint({360, 1280, depth});
    EXPECT_TRUE(Near(top, centre + n.up() * (depth * tanHalf), 1e-3f));
    const Vec3 right = camera->ScreenToWorldPoint({720, 640, depth});
    EXPECT_TRUE(Near(right, centre + n.right() * (depth * tanHalf * 720 / 1280), 1e-3f));
    // Every point of the screen, back again.
    for (eng::Vec2 p : {eng::Vec2(0, 0), eng::Vec2(100, 900), eng::Vec2(719, 3)}) {
      const Vec3 w = camera->ScreenToWorldPoint({p.x, p.y, depth});
      EXPECT_NEAR(glm::dot(w - n.position(), n.forward()), depth, 1e-3f) << "on the plane at that depth";
      const Vec3 back = camera->WorldToScreenPoint(w);
      EXPECT_NEAR(back.x, p.x, 0.05f);
      EXPECT_NEAR(back.y, p.y, 0.05f);
      EXPECT_NEAR(back.z, depth, 1e-3f);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Poses, ScreenToWorld,
                         ::testing::Values(Pose{"AtTheOrigin", {0, 0, 0}, {0, 0, 0}, 60},
                                           Pose{"LookingDownAtAKit", {0, 8, -6}, {50, 0, 0}, 60},
                                           Pose{"TurnedAndRolled", {-2, 3, -3.5f}, {10, 35, 5}, 40}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace cameratest
