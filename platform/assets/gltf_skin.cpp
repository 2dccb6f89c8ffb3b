/*
 * Copies a glTF file's skins and animation clips into a Model, mirrored to the engine's axes.
 * ReadSkinsAndClips goes through the file once; ReadSkin and ReadChannel fetch their numbers
 * through Floats, which relies on Locate for bounds. Unusable data costs a warning and a default
 * or a dropped channel, while data that overruns its buffer also sets the shared error string.
 * Reading goes on after an error, so the caller has to look at error afterwards.
 */
#include "platform/assets/gltf_skin.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>

#include "platform/assets/gltf.h"
#include "platform/assets/gltf_accessor.h"

namespace eng::gltf_detail {
namespace {

// The float elements of an accessor, components each; empty when it is not plain floats
// (skins and clips are written as floats by every exporter we use). One whose data does
// not fit its buffer sets error and is read no further.
std::vector<float> Floats(const tinygltf::Model& file, int index, int components, const std::string& what,
                          std::string& error) {
  if (index < 0 || index >= static_cast<int>(file.accessors.size())) return {};
  const tinygltf::Accessor& a = file.accessors[static_cast<size_t>(index)];
  if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT ||
      tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components || a.bufferView < 0)
    return {};
  std::string why;
  auto bytes = Locate(file, a.bufferView, a.byteOffset, a.componentType, a.count, components, why);
  if (!bytes) {
    // Only the first error is kept; later ones don't overwrite it.
    if (error.empty()) error = AccessorName(index, what) + ": " + why;
    return {};
  }
  // Allocated only after Locate has bounded the count, so a damaged file can't ask for an enormous
  // block. The copy below drops any stride padding and leaves the floats packed.
  std::vector<float> out(a.count * static_cast<size_t>(components));
  for (size_t i = 0; i < a.count; ++i)
    std::memcpy(&out[i * static_cast<size_t>(components)], bytes->first + i * bytes->stride, bytes->elementSize);
  return out;
}

// glTF is right-handed and the engine left-handed: the loader mirrors x (see gltf.h).
Vec4 MirrorTranslation(const float* f) { return {-f[0], f[1], f[2], 0}; }
// The quaternion is x, y, z, w. Mirroring x keeps turns about x and reverses those about y and z:
// a quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707).
Vec4 MirrorRotation(const float* f) { return {f[0], -f[1], -f[2], f[3]}; }
Vec4 Plain(const float* f) { return {f[0], f[1], f[2], 0}; }
Mat4 MirrorMatrix(const float* f) {
  Mat4 m;
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = f[c * 4 + r];
  // flip is its own inverse, so flip * m * flip is the same transform in mirrored axes, and
  // products of mirrored matrices stay consistent. The x translation changes sign, while m[0][0]
  // is negated twice and keeps its value.
  const Mat4 flip = glm::scale(Mat4(1), Vec3(-1, 1, 1));
  return flip * m * flip;
}

Skin ReadSkin(const tinygltf::Model& file, const tinygltf::Skin& s, int nodes, std::vector<std::string>& warnings,
              std::string& error) {
  Skin skin;
  skin.name = s.name;
  // A joint outside the node list becomes -1 instead of being dropped, so the later joints keep
  // their positions and still pair with their inverse bind matrices.
  for (int j : s.joints) skin.joints.push_back(j >= 0 && j < nodes ? j : -1);
  std::vector<float> m = Floats(file, s.inverseBindMatrices, 16, "skin '" + s.name + "' inverse bind matrices", error);
  // Needs exactly one matrix per joint, e.g. 32 floats for 2 joints; any other amount gives
  // identity for all of them.
  if (m.size() == skin.joints.size() * 16) {
    for (size_t j = 0; j < skin.joints.size(); ++j) skin.inverseBind.push_back(MirrorMatrix(&m[j * 16]));
  } else {
    if (s.inverseBindMatrices >= 0) warnings.push_back("skin '" + s.name + "': unreadable inverse bind matrices");
    skin.inverseBind.assign(skin.joints.size(), Mat4(1));  // glTF's default
  }
  return skin;
}

// On false, out may be partly filled and must be discarded. On true, times is non-empty and in
// ascending order, with one value per key.
bool ReadChannel(const tinygltf::Model& file, const tinygltf::Animation& a, const tinygltf::AnimationChannel& c,
                 int nodes, AnimationChannel& out, std::string& error) {
  if (c.target_node < 0 || c.target_node >= nodes || c.sampler < 0 || c.sampler >= static_cast<int>(a.samplers.size()))
    return false;
  const tinygltf::AnimationSampler& s = a.samplers[c.sampler];
  int components = 0;
  Vec4 (*convert)(const float*) = nullptr;
  if (c.target_path == "translation") {
    out.path = ChannelPath::Translation, components = 3, convert = MirrorTranslation;
  } else if (c.target_path == "rotation") {
    out.path = ChannelPath::Rotation, components = 4, convert = MirrorRotation;
  } else if (c.target_path == "scale") {
    out.path = ChannelPath::Scale, components = 3, convert = Plain;
  } else {
    return false;  // morph weights: not driven by clips here
  }
  out.node = c.target_node;
  out.step = s.interpolation == "STEP";
  out.times = Floats(file, s.input, 1, "clip '" + a.name + "' key times", error);
  std::vector<float> v = Floats(file, s.output, components, "clip '" + a.name + "' key values", error);
  // A cubic spline holds (in-tangent, value, out-tangent) per key: keep the values.
  const size_t perKey = s.interpolation == "CUBICSPLINE" ? 3 : 1;
  // For 5 rotation keys this expects 5 x 4 = 20 floats, or 5 x 3 x 4 = 60 for a cubic spline. The
  // empty test also protects the caller's times.back().
  if (out.times.empty() || v.size() != out.times.size() * perKey * components) return false;
  if (!std::is_sorted(out.times.begin(), out.times.end())) return false;
  out.values.resize(out.times.size());
  // perKey / 2 picks the middle entry: 0 for plain keys, 1 for cubic ones. Key 2 of a cubic
  // rotation starts at float (2 x 3 + 1) x 4 = 28.
  for (size_t k = 0; k < out.times.size(); ++k) out.values[k] = convert(&v[(k * perKey + perKey / 2) * components]);
  return true;
}

}  // namespace

// Skins are appended in file order, one for each in the file, so with model.skins empty at the
// start a node's skin index still fits.
void ReadSkinsAndClips(const tinygltf::Model& file, Model& model, std::vector<std::string>& warnings,
                       std::string& error) {
  const int nodes = static_cast<int>(file.nodes.size());
  for (const tinygltf::Skin& s : file.skins) model.skins.push_back(ReadSkin(file, s, nodes, warnings, error));
  for (const tinygltf::Animation& a : file.animations) {
    AnimationClip clip;
    clip.name = a.name;
    for (const tinygltf::AnimationChannel& c : a.channels) {
      AnimationChannel channel;
      if (!ReadChannel(file, a, c, nodes, channel, error)) {
        // Morph weight channels are left out without a warning, as clips don't drive them.
        if (c.target_path != "weights") warnings.push_back("clip '" + a.name + "': a channel could not be read");
        continue;
      }
      clip.duration = std::max(clip.duration, channel.times.back());
      clip.channels.push_back(std::move(channel));
    }
    // A clip is kept even if all its channels were dropped, so clip positions match the file's.
    model.clips.push_back(std::move(clip));
  }
}

}  // namespace eng::gltf_detail
