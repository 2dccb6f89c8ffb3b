// Skins and animation clips of a glTF model, as engine data: which nodes a skinned mesh
// is bound to (its joints, with their inverse bind matrices) and the keyframed clips
// that move nodes. The model loader fills them, in the engine's mirrored frame (see
// gltf.h): translations and bind matrices mirrored in x, rotations to match.
// Does NOT: pose anything (platform/animation does), or resample keys.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace tinygltf {
class Model;
}

namespace eng {

struct Skin {
  std::string name;
  std::vector<int> joints;        // model node indices; a mesh's joint index k means joints[k]
  std::vector<Mat4> inverseBind;  // one per joint: model space to the joint's rest space
};

enum class ChannelPath { Translation, Rotation, Scale };

// One node's keys for one of its pose's parts. Values are (x, y, z, 0) for translation
// and scale, (x, y, z, w) quaternions for rotation.
struct AnimationChannel {
  int node = -1;  // model node index
  ChannelPath path = ChannelPath::Translation;
  bool step = false;         // hold each key until the next (glTF STEP); else linear / slerp
  std::vector<float> times;  // seconds, ascending
  std::vector<Vec4> values;
};

struct AnimationClip {
  std::string name;
  float duration = 0;  // the last key's time
  std::vector<AnimationChannel> channels;
};

struct Model;

namespace gltf_detail {
// Fills model.skins and model.clips from the parsed file; what it cannot read it skips,
// with a warning.
// error: set (if empty) to the first accessor whose data does not fit its buffer: the
// file is damaged, and nothing was allocated for that accessor.
void ReadSkinsAndClips(const tinygltf::Model& file, Model& model, std::vector<std::string>& warnings,
                       std::string& error);
}  // namespace gltf_detail

}  // namespace eng
