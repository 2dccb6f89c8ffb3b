// Skins and animation clips read from a glTF file: joints and inverse bind matrices,
// channels of every kind, brought into the engine's mirrored frame like the nodes; a
// channel that cannot be read is skipped with a warning naming its clip.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/gltf.h"

namespace {

using eng::Vec3;
using eng::Vec4;

// A glTF model in memory, one buffer view per accessor.
struct Writer {
  tinygltf::Model model;
  // Buffer 0 exists from the start because Floats appends every accessor's bytes to it, and
  // BindMatrices-style edits later refer to views into that same buffer.
  Writer() { model.buffers.emplace_back(); }
  // Appends the floats to buffer 0, describes them with a new view and accessor, and returns the
  // accessor's index for a skin or sampler to store. The count is in elements of the given type,
  // not floats: two MAT4 matrices are 32 floats with a count of 2. Nothing checks that count
  // against the data, so the caller must keep them in step.
  int Floats(const std::vector<float>& data, int type, size_t count) {
    std::vector<unsigned char>& buf = model.buffers[0].data;
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken before the insert below, while the buffer's size is still the place where the new
    // bytes will start.
    view.byteOffset = buf.size();
    view.byteLength = data.size() * sizeof(float);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    buf.insert(buf.end(), bytes, bytes + view.byteLength);
    model.bufferViews.push_back(view);
    tinygltf::Accessor a;
    a.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = type;
    a.count = count;
    // glTF requires min and max on key time accessors, the only scalars written here. First and
    // last serve as the bounds because the times are passed in ascending order; an empty list
    // would make front() and back() undefined.
    if (type == TINYGLTF_TYPE_SCALAR) {
      a.minValues = {data.front()};
      a.maxValues = {data.back()};
    }
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size()) - 1;
  }
  // Writes times and values as two accessors, ties them together in a sampler, then points a
  // channel at it. The order of calls fixes the channel indices that the Key rows use.
  void Channel(tinygltf::Animation& anim, int node, const char* path, const std::vector<float>& times,
               const std::vector<float>& values, int type, const char* interpolation = "LINEAR") {
    tinygltf::AnimationSampler s;
    s.input = Floats(times, TINYGLTF_TYPE_SCALAR, times.size());
    // A cubic spline stores three elements per key, so two keys of VEC3 need six elements, or 18
    // floats.
    const size_t perKey = std::string(interpolation) == "CUBICSPLINE" ? 3 : 1;
    s.output = Floats(values, type, times.size() * perKey);
    s.interpolation = interpolation;
    anim.samplers.push_back(s);
    tinygltf::AnimationChannel c;
    // Sampler indices count within their own animation, not the whole model, and the push above
    // makes the last one this channel's.
    c.sampler = static_cast<int>(anim.samplers.size()) - 1;
    c.target_node = node;
    c.target_path = path;
    anim.channels.push_back(c);
  }
  std::vector<uint8_t> Glb() {
    tinygltf::TinyGLTF writer;
    std::ostringstream out;
    // The last two arguments turn pretty printing off and binary output on, so the stream holds a
    // GLB with the buffer in its binary chunk.
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
    const std::string s = out.str();
    return {s.begin(), s.end()};
  }
};

// Root at (1, 0, 0); Bone 2 above it, turned 90 degrees about glTF's z. The skin binds
// both with inverse bind matrices that undo their rest poses (glTF frame).
const glm::quat kBoneTurn = glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1));

// Builds the whole rig as valid glTF, then lets damage edit the finished model just before it is
// serialized. Counts, offsets and strides can so be made to disagree with the bytes already
// written.
std::vector<uint8_t> RiggedGlb(bool withBadChannel, const std::function<void(tinygltf::Model&)>& damage = {}) {
  Writer w;
  tinygltf::Node root, bone;
  root.name = "Root";
  root.translation = {1, 0, 0};
  root.children = {1};
  bone.name = "Bone";
  bone.translation = {0, 2, 0};
  // glTF stores quaternions as x, y, z, w, so the components are listed by name rather than
  // relying on glm's constructor order.
  bone.rotation = {kBoneTurn.x, kBoneTurn.y, kBoneTurn.z, kBoneTurn.w};
  w.model.nodes = {root, bone};
  const glm::mat4 rootRest = glm::translate(glm::mat4(1), Vec3(1, 0, 0));
  const glm::mat4 boneRest = rootRest * glm::translate(glm::mat4(1), Vec3(0, 2, 0)) * glm::mat4_cast(kBoneTurn);
  std::vector<float> ibm;
  // Matrices are written column by column, as glTF expects; m[c][r] is column first in glm too.
  for (const glm::mat4& m : {glm::inverse(rootRest), glm::inverse(boneRest)})
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) ibm.push_back(m[c][r]);
  tinygltf::Skin skin;
  skin.name = "Body";
  skin.joints = {0, 1};
  skin.inverseBindMatrices = w.Floats(ibm, TINYGLTF_TYPE_MAT4, 2);
  w.model.skins.push_back(skin);

  tinygltf::Animation anim;
  anim.name = "Wave";
  w.Channel(anim, 1, "translation", {0, 1}, {1, 2, 3, 4, 5, 6}, TINYGLTF_TYPE_VEC3);
  const glm::quat q = glm::angleAxis(glm::radians(60.0f), glm::normalize(Vec3(1, 1, 0)));
  w.Channel(anim, 1, "rotation", {0, 2}, {0, 0, 0, 1, q.x, q.y, q.z, q.w}, TINYGLTF_TYPE_VEC4);
  w.Channel(anim, 0, "scale", {0, 0.5f}, {1, 1, 1, 2, 3, 4}, TINYGLTF_TYPE_VEC3, "STEP");
  // (in-tangent, value, out-tangent) per key: the values are the middle ones.
  w.Channel(anim, 0, "translation", {0, 1.5f}, {9, 9, 9, 7, 8, 9, 9, 9, 9, 9, 9, 9, 5, 6, 7, 9, 9, 9},
            TINYGLTF_TYPE_VEC3, "CUBICSPLINE");
  // The model has only nodes 0 and 1, so target 99 cannot be resolved. Its last key at 3 s lies
  // beyond every good channel, which would show in the clip's duration if it were counted.
  if (withBadChannel) w.Channel(anim, 99, "translation", {0, 3}, {0, 0, 0, 1, 1, 1}, TINYGLTF_TYPE_VEC3);
  w.model.animations.push_back(anim);
  tinygltf::Scene scene;
  scene.nodes = {0};
  w.model.scenes.push_back(scene);
  w.model.defaultScene = 0;
  w.model.asset.version = "2.0";
  if (damage) damage(w.model);
  return w.Glb();
}

// Uses EXPECT because a fatal assertion cannot return from a function with a result; callers must
// check the pointer before using it.
eng::ModelPtr Load(bool withBadChannel, std::vector<std::string>* warnings = nullptr) {
  std::vector<uint8_t> glb = RiggedGlb(withBadChannel);
  eng::ModelLoadResult r = eng::LoadModelFromMemory(glb, "rig");
  EXPECT_TRUE(r.model) << r.error;
  if (warnings) *warnings = r.warnings;
  return r.model;
}

// The engine-frame rest pose of a model node, through its parents.
glm::mat4 RestWorld(const eng::Model& m, int node) {
  // Nodes hold only their children, so the parent is found by searching every child list. For Bone
  // this gives Root's matrix times Bone's own translation, rotation and scale; the recursion ends
  // at a node nobody lists.
  for (size_t p = 0; p < m.nodes.size(); ++p)
    for (int c : m.nodes[p].children)
      if (c == node)
        return RestWorld(m, static_cast<int>(p)) * [&] {
          const eng::ModelNode& n = m.nodes[node];
          return glm::translate(glm::mat4(1), n.position) * glm::mat4_cast(n.rotation) *
                 glm::scale(glm::mat4(1), n.scale);
        }();
  const eng::ModelNode& n = m.nodes[node];
  return glm::translate(glm::mat4(1), n.position) * glm::mat4_cast(n.rotation) * glm::scale(glm::mat4(1), n.scale);
}

TEST(GltfSkin, InverseBindMatricesUndoTheMirroredRestPoseOfEveryJoint) {
  eng::ModelPtr m = Load(false);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->skins.size(), 1u);
  const eng::Skin& skin = m->skins[0];
  EXPECT_EQ(skin.name, "Body");
  ASSERT_EQ(skin.joints, (std::vector<int>{0, 1}));
  ASSERT_EQ(skin.inverseBind.size(), 2u);
  for (int j = 0; j < 2; ++j) {
    // A bind matrix times its joint's rest pose must be the identity. Mirroring only the nodes or
    // only the matrices would leave a difference here.
    const glm::mat4 product = skin.inverseBind[j] * RestWorld(*m, skin.joints[j]);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f) << "joint " << j;
  }
}

// One expected key: channel indexes the clip's channels in the order RiggedGlb adds them, and key
// indexes that channel's values.
struct Key {
  const char* what;
  size_t channel;
  size_t key;
  eng::ChannelPath path;
  bool step;
  Vec4 value;  // in the engine's frame
};
void PrintTo(const Key& k, std::ostream* os) { *os << k.what; }

class GltfClipKeys : public ::testing::TestWithParam<Key> {};

TEST_P(GltfClipKeys, AreReadInTheEnginesFrame) {
  eng::ModelPtr m = Load(false);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->clips.size(), 1u);
  const eng::AnimationClip& clip = m->clips[0];
  ASSERT_LT(GetParam().channel, clip.channels.size());
  const eng::AnimationChannel& c = clip.channels[GetParam().channel];
  EXPECT_EQ(c.path, GetParam().path);
  EXPECT_EQ(c.step, GetParam().step);
  ASSERT_LT(GetParam().key, c.values.size());
  const Vec4 v = c.values[GetParam().key];
  // All four components are compared, so translation and scale rows also require the unused w to
  // be 0.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], GetParam().value[i], 1e-6f) << "component " << i;
}

// Equal to the second rotation key RiggedGlb writes: about (0.354, 0.354, 0, 0.866), expected back
// as (0.354, -0.354, 0, 0.866).
const glm::quat kSixty = glm::angleAxis(glm::radians(60.0f), glm::normalize(Vec3(1, 1, 0)));

// Key 1 of the first channel is written as (4, 5, 6) and expected as (-4, 5, 6), while scale keeps
// its signs. The cubic row expects the middle triple (5, 6, 7) with x negated, so a reader taking
// a tangent would return nines.
INSTANTIATE_TEST_SUITE_P(
    Wave, GltfClipKeys,
    ::testing::Values(Key{"TranslationMirrorsX", 0, 1, eng::ChannelPath::Translation, false, {-4, 5, 6, 0}},
                      Key{"RotationMirrorsLikeTheNodes",
                          1,
                          1,
                          eng::ChannelPath::Rotation,
                          false,
                          {kSixty.x, -kSixty.y, -kSixty.z, kSixty.w}},
                      Key{"ScaleIsKeptAndStepHolds", 2, 1, eng::ChannelPath::Scale, true, {2, 3, 4, 0}},
                      Key{"CubicSplineKeepsItsValues", 3, 1, eng::ChannelPath::Translation, false, {-5, 6, 7, 0}}),
    [](const auto& test) { return std::string(test.param.what); });

TEST(GltfSkin, AClipLastsUntilItsLastKeyAndAnUnreadableChannelIsSkippedByName) {
  std::vector<std::string> warnings;
  eng::ModelPtr m = Load(true, &warnings);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->clips.size(), 1u);
  EXPECT_EQ(m->clips[0].name, "Wave");
  EXPECT_EQ(m->clips[0].channels.size(), 4u);
  // The four good channels end at 1, 2, 0.5 and 1.5 s, so the longest gives 2.
  EXPECT_FLOAT_EQ(m->clips[0].duration, 2.0f) << "the skipped channel's last key at 3 s does not count";
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("clip 'Wave'"), std::string::npos) << warnings[0];
}

// A skin's or a clip's accessor that does not fit its buffer refuses the file, naming
// it, before anything is allocated for it.
struct HostileRig {
  const char* name;
  // Runs on the complete model before serialization, and changes only its descriptions, never the
  // buffer's bytes.
  std::function<void(tinygltf::Model&)> damage;
  const char* message;
};

class HostileRigs : public ::testing::TestWithParam<HostileRig> {};

TEST_P(HostileRigs, AreRefusedNamingTheAccessor) {
  eng::ModelLoadResult r = eng::LoadModelFromMemory(RiggedGlb(false, GetParam().damage), "rig");
  EXPECT_FALSE(r.model);
  EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
}

// Returns a reference into the model, so a damage function's assignment changes what gets written.
tinygltf::Accessor& BindMatrices(tinygltf::Model& m) {
  return m.accessors[static_cast<size_t>(m.skins[0].inverseBindMatrices)];
}
tinygltf::Accessor& KeyTimes(tinygltf::Model& m) {
  return m.accessors[static_cast<size_t>(m.animations[0].samplers[0].input)];
}

// The bind matrices really take 2 x 64 = 128 bytes, so a count of 1000 asks for 64000. With a
// 64-bit size_t, SIZE_MAX / 64 + 2 elements of 64 bytes wrap round to just 64 bytes, which would
// seem to fit if the product were trusted.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRigs,
    ::testing::Values(
        HostileRig{"BindMatricesPastTheirBuffer", [](tinygltf::Model& m) { BindMatrices(m).count = 1000; },
                   "skin 'Body' inverse bind matrices): data past its buffer"},
        HostileRig{"BindMatricesWhoseSizeWraps", [](tinygltf::Model& m) { BindMatrices(m).count = SIZE_MAX / 64 + 2; },
                   "more than a model holds"},
        HostileRig{
            "BindMatricesWithAShortStride",
            [](tinygltf::Model& m) { m.bufferViews[static_cast<size_t>(BindMatrices(m).bufferView)].byteStride = 16; },
            "smaller than its 64-byte element"},
        HostileRig{"KeyTimesAtAnOffsetPastTheBuffer",
                   [](tinygltf::Model& m) { KeyTimes(m).byteOffset = size_t{1} << 30; },
                   "clip 'Wave' key times): data past its buffer"},
        HostileRig{"KeyTimesOfAMissingBuffer",
                   [](tinygltf::Model& m) { m.bufferViews[static_cast<size_t>(KeyTimes(m).bufferView)].buffer = 3; },
                   "names no buffer"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
