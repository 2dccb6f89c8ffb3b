// Material: how a surface looks, in the metallic-roughness model glTF files carry.
// Plain data shared by the model loader (which fills it) and the renderer (which draws
// with it); a mesh renderer without one draws in its flat colour.
// Does NOT: own GPU textures (the backend keeps them), or know any shader.
#pragma once

#include <memory>
#include <string>

#include "platform/assets/image.h"

namespace eng {

enum class AlphaMode { Opaque, Mask, Blend };

struct Material {
  std::string name;
  Color baseColor;  // linear RGB, multiplied with the texture and the renderer's colour
  float metallic = 0.0f;
  float roughness = 0.8f;
  Color emissive{0, 0, 0, 1};
  AlphaMode alphaMode = AlphaMode::Opaque;
  float alphaCutoff = 0.5f;  // for Mask
  bool doubleSided = false;
  std::shared_ptr<const Image> baseColorTexture;  // sRGB; null = white
  std::shared_ptr<const Image> occlusionTexture;  // baked ambient occlusion in red; null = none
};

using MaterialPtr = std::shared_ptr<const Material>;

}  // namespace eng
