// The overlays' press-and-release rule: a button acts on a release over the button the
// press began on, and on nothing else.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/overlay_button.h"

namespace {

using eng::OverlayPress;
// Stands both for no button under the pointer, when passed in as the hit, and for no button
// acting, when returned.
constexpr int kNone = OverlayPress::kNone;

// One frame of pointer input. Both flags may be set at once, as in a tap that starts and ends
// within the frame.
struct Step {
  bool pressed, released;
  int hit;
};
struct Case {
  const char* name;
  std::vector<Step> steps;
  int acts;  // on the last step
};

TEST(OverlayPress, ActsOnlyOnAReleaseOverTheButtonPressed) {
  const Case cases[] = {
      {"press and release on 1", {{true, false, 1}, {false, true, 1}}, 1},
      {"a tap within one frame", {{true, true, 2}}, 2},
      {"released over another", {{true, false, 1}, {false, true, 2}}, kNone},
      {"released beside it", {{true, false, 1}, {false, true, kNone}}, kNone},
      {"pressed beside it", {{true, false, kNone}, {false, false, 1}, {false, true, 1}}, kNone},
      {"slid off and back", {{true, false, 0}, {false, false, kNone}, {false, true, 0}}, 0},
      {"a release with no press", {{false, true, 1}}, kNone},
      {"the second release", {{true, false, 1}, {false, true, 1}, {false, true, 1}}, kNone},
  };
  for (const Case& c : cases) {
    OverlayPress press;
    int acted = kNone;
    // Only the last step's result survives the loop, so an action on an earlier step goes
    // unchecked. "the second release" relies on this: its middle step acts on button 1, and the
    // last must give kNone.
    for (const Step& s : c.steps) acted = press.Track(s.pressed, s.released, s.hit);
    EXPECT_EQ(acted, c.acts) << c.name;
    EXPECT_EQ(press.held(), kNone) << c.name << ": nothing held after a release";
  }
}

TEST(OverlayPress, HoldsTheButtonPressedUntilTheRelease) {
  OverlayPress press;
  press.Track(true, false, 3);
  EXPECT_EQ(press.held(), 3);
  press.Track(false, false, kNone);
  EXPECT_EQ(press.held(), 3) << "sliding off keeps it held";
  // Button 3 is still held here, so without the reset the release over it would act.
  press.Reset();
  EXPECT_EQ(press.Track(false, true, 3), kNone) << "a reset forgets the press";
}

}  // namespace
