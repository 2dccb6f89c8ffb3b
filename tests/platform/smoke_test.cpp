#include <gtest/gtest.h>
#include "platform/core/world.h"
TEST(Smoke, Builds) { eng::World w; EXPECT_TRUE(eng::World::HasCurrent()); }
