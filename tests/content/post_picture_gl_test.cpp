// The post's profile picture with a real rendered photo (an offscreen GL context): the
// picture is the scene's own for the customer's kind, a woman's for a woman and a man's
// for a man, whatever the photo shows; and both are real pictures, not stand-ins.
#include <gtest/gtest.h>

#include <set>

#include "content/content.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/runner.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "tests/platform/gl_test_support.h"

namespace {

constexpr float kDt = 1.0f / 60;

// Distinct colours of an image (alpha included), up to a cap.
size_t Colours(const eng::Image& img, size_t cap = 64) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 3 < img.rgba.size() && seen.size() < cap; i += 4)
    seen.insert(uint32_t{img.rgba[i]} | uint32_t{img.rgba[i + 1]} << 8 | uint32_t{img.rgba[i + 2]} << 16 |
                uint32_t{img.rgba[i + 3]} << 24);
  return seen.size();
}

TEST(PostPictureGl, TheProfilePictureIsTheScenesOwnForTheCustomersKindOverARealPhoto) {
  std::set<bool> kinds;
  for (uint64_t seed = 1; seed <= 8 && kinds.size() < 2; ++seed) {
    ResetGameStatics();
    eng::AdNetwork ads;  // outlives the engine: the scene's ad views unbind from it
    const std::unique_ptr<eng::Runner> runner = gl_test::OpenOffscreen();
    if (!runner) GTEST_SKIP() << gl_test::kNoOffscreenContext;
    eng::log::Capture log;
    eng::Engine& engine = runner->engine();
    ads.Install(engine);
    engine.world().random().Seed(seed);
    content::RegisterContent(engine.world());
    engine.world().LoadScene("Piercing");
    engine.world().ApplyPendingLoad();
    for (int i = 0; i < 5; ++i) engine.Frame(kDt, false);  // the draw, without drawing the frames
    ASSERT_TRUE(CharacterSelection::instance);
    const bool male = CharacterSelection::instance->isMale();
    if (!kinds.insert(male).second) continue;
    SCOPED_TRACE(male ? "a man" : "a woman");
    Manager& m = *engine.world().FindObjectOfType<Manager>();
    ASSERT_EQ(m.dpSprites.size(), 2u);
    for (const auto& sprite : m.dpSprites) {
      ASSERT_TRUE(sprite && sprite->image);
      EXPECT_GE(sprite->image->width, 128) << sprite->name << ": a picture, not a stand-in";
      EXPECT_GT(Colours(*sprite->image), 32u) << sprite->name;
    }
    m.eyeBlendshape = &CharacterSelection::instance->EyeBlendShape();  // set once the customer sits
    m.TakeScreenShot();
    ASSERT_TRUE(m.rawImage->texture);
    EXPECT_GT(Colours(*m.rawImage->texture), 32u) << "the photo is a real render";
    EXPECT_EQ(m.profilePic->sprite, m.dpSprites[male ? 1 : 0]);
    EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
  }
  EXPECT_EQ(kinds.size(), 2u) << "no seed up to 8 drew both a woman and a man";
}

}  // namespace
