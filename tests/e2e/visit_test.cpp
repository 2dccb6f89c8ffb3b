// Each kind of visit played in process by the autoplay, through pointer input only,
// with the scene's state checked at the post and after the restart.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/headless_game.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/state/global_values.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/tools_controller.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace {

using app::HeadlessGame;

// Finds the Manager on the main camera's node. Both lookups are dereferenced unchecked, so a scene
// with such a camera must be loaded.
Manager& Director(eng::Context& engine) { return *eng::Camera::Main(engine)->node().GetComponent<Manager>(); }

struct JobCase {
  // Used both to find a seed that draws this job and as the test's name.
  const char* job;
  // What the finished work leaves in the scene.
  std::function<void(Manager&)> done;
};

// Looks for the jewellery under the attachment point the player worked on, whose own marker mesh
// must be off by now.
void PiercingDone(Manager& m) {
  eng::Node& attachment = *m.selectedPointTransform;
  auto* piece = attachment.GetComponentInChildren<MouseListener>(true);
  ASSERT_NE(piece, nullptr) << "no jewellery on " << attachment.path();
  EXPECT_EQ(piece->node().layer(), 9);
  EXPECT_FALSE(attachment.RequireComponent<eng::MeshRenderer>().enabled());
  EXPECT_FALSE(m.tools->selectedToolTransform->activeSelf()) << "the needle or loop is put away";
}

void RemoverDone(Manager& m) {
  BlackHeads& task = *m.blackHeads;
  EXPECT_FALSE(task.enabled());
  EXPECT_TRUE(eng::ApproxEqual(task.selectedPoint->localScale(), eng::Vec3(0)));
}

void StripDone(Manager& m) {
  EXPECT_FALSE(m.BlackHeadsStrip->enabled());
  EXPECT_TRUE(eng::ApproxEqual(m.BlackHeadsStrip->node().localScale(), eng::Vec3(0)));
}

void BottleDone(Manager& m) {
  EXPECT_FALSE(m.bottleScript->node().parent()->activeSelf()) << "the bottle is put away";
  // At or below zero passes, so the spot may end a little past nothing.
  EXPECT_LE(m.bottleScript->selectedPoint->localScale().x, 0.0f);
}

void ClipperDone(Manager& m) {
  EXPECT_LE(m.ClippersScript->TotalPatches, 0);
  // The patches are expected as the second child of Beard. Each one's collider must be off, not
  // just the count used up.
  eng::Node& patches = m.ClippersScript->Beard->child(1);
  for (size_t i = 0; i < patches.childCount(); ++i)
    EXPECT_FALSE(patches.child(static_cast<long long>(i)).RequireComponent<eng::BoxCollider>().enabled());
}

class EveryVisit : public ::testing::TestWithParam<JobCase> {};

TEST_P(EveryVisit, PlaysFromTheLoadThroughThePostToTheRestart) {
  const std::string job = GetParam().job;
  eng::log::Capture log;
  // Tries seeds for one whose first visit is this job, so the case does not depend on a fixed
  // seed. None found gives null.
  std::unique_ptr<HeadlessGame> game = HeadlessGame::DrawingFirst(job, 1, 300);
  ASSERT_NE(game, nullptr) << "no seed below 300 draws a " << job << " visit";

  // Stops at the first post or when Step gives up; the next assertion tells which, with the
  // player's reason.
  while (game->posts() == 0 && game->Step()) {
  }
  ASSERT_EQ(game->posts(), 1) << game->player().failure();
  // Belongs to the scene being played, so it is used only before the restart below loads the scene
  // anew.
  Manager& m = Director(game->engine());
  GetParam().done(m);
  EXPECT_TRUE(m.winnerPanel->activeInHierarchy());
  EXPECT_EQ(m.characterName->text, m.CharacterNames[CharacterSelection::_selectedCharacter]);
  EXPECT_EQ(game->postName(), m.characterName->text);
  EXPECT_EQ(m.numberOfLikes->text, std::to_string(game->postLikes()));
  // Without video the photo is blank, but it has the photo camera's texture size.
  ASSERT_NE(m.rawImage->texture, nullptr);
  EXPECT_EQ(m.rawImage->texture->width, m.camera->targetTexture->width);
  EXPECT_EQ(m.rawImage->texture->height, m.camera->targetTexture->height);
  for (auto& off : m.objectsToOff) EXPECT_FALSE(off->activeSelf()) << off->path();

  // Copied before Play, because the restart puts the next customer into the same static.
  const int customer = CharacterSelection::_selectedCharacter;
  ASSERT_TRUE(game->Play()) << game->player().failure();
  EXPECT_EQ(GlobalValues::GameLevel(game->engine()), 1);
  // The restart's scene change needs frames to take effect before the scene's name and the new
  // customer are checked.
  game->engine().RunFrames(2, HeadlessGame::kDt);
  EXPECT_EQ(game->engine().world().activeSceneName(), "Piercing");
  EXPECT_NE(CharacterSelection::_selectedCharacter, customer) << "the next customer is someone else";
  // Covers the whole visit, since the capture started before the game was made.
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u) << log.lines().back().text;
}

INSTANTIATE_TEST_SUITE_P(Jobs, EveryVisit,
                         ::testing::Values(JobCase{"piercing", PiercingDone}, JobCase{"remover", RemoverDone},
                                           JobCase{"strip", StripDone}, JobCase{"bottle", BottleDone},
                                           JobCase{"clipper", ClipperDone}),
                         [](const auto& test) { return std::string(test.param.job); });

}  // namespace
