// A fresh engine with the game's content registered and the test ad network installed,
// for tests of the salon scene as the content builds it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "content/content.h"
#include "game/salon/character_selection.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/render/model_template.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"

namespace content_test {

class SalonEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameStatics();
    engine = std::make_unique<eng::Engine>();
    ads.Install(*engine);
    models = content::RegisterContent(engine->world());
  }
  void TearDown() override { engine.reset(); }

  eng::World& world() { return engine->world(); }
  // Loads the salon and runs its creation steps until its draw shows the customer (two
  // loads in a row never show the same one, so a few loads reach each); false if none did.
  bool LoadSalonDrawing(int customer) {
    for (int load = 0; load < 64; ++load) {
      world().LoadScene("Piercing");
      world().ApplyPendingLoad();
      world().RunCreationSteps();
      if (CharacterSelection::_selectedCharacter == customer) return true;
    }
    ADD_FAILURE() << "no draw showed customer " << customer;
    return false;
  }

  eng::log::Capture log;
  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
  std::shared_ptr<eng::ModelLibrary> models;
};

}  // namespace content_test
