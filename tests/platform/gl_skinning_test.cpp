// The skinned variant of a vertex shader.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_skinning.h"
#include "platform/runtime/runner.h"

namespace {

using eng::Vec3;

TEST(GlSkinningSource, TheVariantSkinsThePositionAndNormalInsideMainOnly) {
  const std::string source = "#version 300 es\nlayout(location = 0) in vec3 aPos;\nin vec3 aNormal;\n"
                             "void main() { gl_Position = vec4(aPos, 1.0); }";
  const std::string v = eng::gl_skinning::SkinnedVariant(source);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.rfind("#version 300 es\n", 0), 0u) << "the version line stays first";
  const size_t declared = v.find("in vec3 aPos;"), skinned = v.find("#define aPos"), main = v.find("void main");
  EXPECT_LT(declared, skinned) << "the input is declared under its own name";
  EXPECT_LT(skinned, main);
  EXPECT_NE(v.find("uniform mat4 uJoints[" + std::to_string(eng::gl_skinning::kMaxJoints) + "]"), std::string::npos);
  EXPECT_TRUE(eng::gl_skinning::SkinnedVariant("#version 300 es\nin vec3 aPos;").empty());
}

}  // namespace
