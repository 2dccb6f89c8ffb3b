// The post's profile pictures: read from the assets where the renderer shows them, left
// unread where nothing is shown (headless), like the models' textures.
#include <gtest/gtest.h>

#include <memory>

#include "content/ui.h"
#include "platform/assets/image.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"

namespace {

// A renderer that shows its pictures, without a GL context.
class ShowingRenderer final : public eng::Renderer {
 public:
  void RenderFrame(eng::World&) override {}
  void RenderCamera(eng::Camera&) override {}
  eng::Image ReadPixels(int, int, int w, int h) override { return eng::Image(w, h); }
  eng::Image ReadScreen() override { return {}; }
};

TEST(ProfileSprites, ReadOnlyWhereTheRendererShowsThem) {
  eng::log::Capture log;
  eng::Engine headless;
  const auto unread = content::ProfileSprites(headless);
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0]->name, "profile_woman");
  EXPECT_EQ(unread[1]->name, "profile_man");
  for (const auto& sprite : unread) EXPECT_FALSE(sprite->image) << sprite->name;

  eng::Engine::Options options;
  options.renderer = std::make_unique<ShowingRenderer>();
  eng::Engine shown(std::move(options));
  const auto read = content::ProfileSprites(shown);
  ASSERT_EQ(read.size(), 2u);
  for (const auto& sprite : read) {
    ASSERT_TRUE(sprite->image) << sprite->name;
    EXPECT_GE(sprite->image->width, 128) << sprite->name << ": the picture, not the silhouette";
  }
  EXPECT_NE(read[0]->image->rgba, read[1]->image->rgba);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

}  // namespace
