/*
 * Builds an Engine and checks its world points back to it.
 */
#include <gtest/gtest.h>
#include "platform/runtime/engine.h"
TEST(Smoke, Builds) {
  eng::Engine e;
  EXPECT_EQ(&e.world().context(), &e);
}
