#include "content/level_items.h"

#include "content/level_kit.h"
#include "content/meshes.h"
#include "platform/physics/physics.h"

namespace content::levels {
namespace {

using eng::Color;
using eng::Vec3;

struct Painter {
  eng::World& w;
  eng::Node& node;
  float alpha;
  void Shape(const char* name, const eng::MeshPtr& mesh, Color c, const Pose& pose) const {
    MakeShape(w, name, &node, mesh, WithAlpha(c, c.a * alpha), pose);
  }
};

// A cylinder lying along x: length along x, diameter d.
Pose AlongX(float x, float y, float length, float d) { return {{x, y, 0}, {0, 0, 90}, {d, length, d}}; }

void Lipstick(const Painter& p, Color c) {
  p.Shape("Case", meshes::Cylinder(), kGoldMetal, AlongX(-0.12f, 0, 0.5f, 0.24f));
  p.Shape("Band", meshes::Cylinder(), Shade(kGoldMetal, 0.8f), AlongX(0.15f, 0, 0.05f, 0.25f));
  p.Shape("Bullet", meshes::Cylinder(), c, AlongX(0.26f, 0, 0.18f, 0.19f));
  p.Shape("Tip", meshes::Sphere(), c, {{0.36f, 0.015f, 0}, {0, 0, 0}, {0.16f, 0.17f, 0.19f}});
}

void Mascara(const Painter& p, Color c) {
  p.Shape("Tube", meshes::Cylinder(), c, AlongX(-0.15f, 0, 0.7f, 0.2f));
  p.Shape("Cap", meshes::Cylinder(), {0.12f, 0.1f, 0.12f, 1}, AlongX(0.38f, 0, 0.36f, 0.17f));
  p.Shape("Ring", meshes::Cylinder(), kSilverMetal, AlongX(0.2f, 0, 0.04f, 0.205f));
}

void Brush(const Painter& p, Color c) {
  p.Shape("Handle", meshes::Cylinder(), c, AlongX(-0.3f, 0, 0.8f, 0.12f));
  p.Shape("Ferrule", meshes::Cylinder(), kSilverMetal, AlongX(0.22f, 0, 0.26f, 0.15f));
  p.Shape("Bristles", meshes::Sphere(), {0.30f, 0.22f, 0.18f, 1}, {{0.48f, 0, 0}, {0, 0, 0}, {0.42f, 0.22f, 0.3f}});
}

void Pencil(const Painter& p, Color c) {
  p.Shape("Body", meshes::Cylinder(), c, AlongX(-0.05f, 0, 0.9f, 0.1f));
  p.Shape("Wood", meshes::Cylinder(), {0.93f, 0.78f, 0.58f, 1}, AlongX(0.45f, 0, 0.1f, 0.08f));
  p.Shape("Point", meshes::Sphere(), {0.12f, 0.1f, 0.12f, 1}, {{0.51f, 0, 0}, {0, 0, 0}, {0.08f, 0.05f, 0.05f}});
}

void Powder(const Painter& p, Color c) {
  p.Shape("Case", meshes::Cylinder(), kGoldMetal, {{0, 0, 0}, {0, 0, 0}, {0.78f, 0.12f, 0.78f}});
  p.Shape("Powder", meshes::Cylinder(), c, {{0, 0.04f, 0}, {0, 0, 0}, {0.64f, 0.06f, 0.64f}});
  p.Shape("Puff", meshes::Sphere(), {1, 0.97f, 0.95f, 1}, {{0.06f, 0.08f, -0.05f}, {0, 0, 0}, {0.34f, 0.05f, 0.34f}});
}

void Palette(const Painter& p, Color c) {
  p.Shape("Case", meshes::Box(), {0.16f, 0.13f, 0.16f, 1}, {{0, 0, 0}, {0, 0, 0}, {0.92f, 0.1f, 0.6f}});
  const Color pans[] = {c, Shade(c, 0.75f), {0.95f, 0.82f, 0.70f, 1}, {0.70f, 0.52f, 0.62f, 1}};
  for (int i = 0; i < 4; ++i) {
    const float x = -0.3f + 0.2f * static_cast<float>(i);
    p.Shape("Pan", meshes::Cylinder(), pans[i], {{x, 0.05f, 0.06f}, {0, 0, 0}, {0.17f, 0.03f, 0.17f}});
  }
  p.Shape("Mirror", meshes::Box(), {0.80f, 0.88f, 0.95f, 1}, {{0, 0.051f, -0.18f}, {0, 0, 0}, {0.8f, 0.005f, 0.12f}});
}

void NailPolish(const Painter& p, Color c) {
  p.Shape("Bottle", meshes::Lathe({{0, -0.22f}, {0.16f, -0.22f}, {0.19f, -0.15f}, {0.19f, 0.02f}, {0.12f, 0.08f},
                                   {0.06f, 0.1f}, {0, 0.1f}}, 24),
          c, {});
  p.Shape("Cap", meshes::Cylinder(), {0.12f, 0.1f, 0.12f, 1}, {{0, 0.19f, 0}, {0, 0, 0}, {0.12f, 0.2f, 0.12f}});
}

void Perfume(const Painter& p, Color c) {
  p.Shape("Bottle", meshes::Lathe({{0, -0.25f}, {0.2f, -0.25f}, {0.24f, -0.18f}, {0.24f, 0.02f}, {0.16f, 0.1f},
                                   {0.07f, 0.12f}, {0, 0.12f}}, 24),
          c, {});
  p.Shape("Neck", meshes::Cylinder(), kGoldMetal, {{0, 0.15f, 0}, {0, 0, 0}, {0.1f, 0.06f, 0.1f}});
  p.Shape("Stopper", meshes::Sphere(), Shade(c, 1.15f), {{0, 0.24f, 0}, {0, 0, 0}, Vec3(0.17f)});
}

void Blush(const Painter& p, Color c) {
  p.Shape("Tin", meshes::Cylinder(), kSilverMetal, {{0, 0, 0}, {0, 0, 0}, {1.9f, 0.08f, 1.9f}});
  p.Shape("Powder", meshes::Cylinder(), c, {{0, 0.012f, 0}, {0, 0, 0}, {1.8f, 0.07f, 1.8f}});
  // Embossed petals catch the light.
  for (int i = 0; i < 5; ++i) {
    const float a = static_cast<float>(i) * 72;
    eng::Node* petal = &MakeNode(p.w, "Petal", &p.node, {{0, 0.05f, 0}, {0, a, 0}});
    MakeShape(p.w, "Shape", petal, meshes::Sphere(), WithAlpha(Shade(c, 1.12f), p.alpha),
              {{0, 0, 0.32f}, {0, 0, 0}, {0.3f, 0.03f, 0.5f}});
  }
}

}  // namespace

Vec3 ItemSize(Item item) {
  switch (item) {
    case Item::Lipstick: return {0.84f, 0.26f, 0.26f};
    case Item::Mascara: return {1.12f, 0.22f, 0.22f};
    case Item::Brush: return {1.4f, 0.24f, 0.32f};
    case Item::Pencil: return {1.1f, 0.12f, 0.12f};
    case Item::Powder: return {0.8f, 0.16f, 0.8f};
    case Item::Palette: return {0.94f, 0.14f, 0.62f};
    case Item::NailPolish: return {0.4f, 0.62f, 0.4f};
    case Item::Perfume: return {0.5f, 0.64f, 0.5f};
    case Item::Blush: return {1.9f, 0.1f, 1.9f};
  }
  return Vec3(0.5f);
}

void AddItemShapes(eng::World& w, eng::Node& node, Item item, Color color, float alpha) {
  const Painter p{w, node, alpha};
  switch (item) {
    case Item::Lipstick: Lipstick(p, color); break;
    case Item::Mascara: Mascara(p, color); break;
    case Item::Brush: Brush(p, color); break;
    case Item::Pencil: Pencil(p, color); break;
    case Item::Powder: Powder(p, color); break;
    case Item::Palette: Palette(p, color); break;
    case Item::NailPolish: NailPolish(p, color); break;
    case Item::Perfume: Perfume(p, color); break;
    case Item::Blush: Blush(p, color); break;
  }
}

eng::Node& BuildItem(eng::World& w, std::string name, eng::Node* parent, Item item, Color color, Vec3 at) {
  eng::Node& n = MakeNode(w, std::move(name), parent, {at});
  AddItemShapes(w, n, item, color);
  n.AddComponent<eng::MeshCollider>().mesh = Block(ItemSize(item) + Vec3(0.1f));  // a finger is wider than a pencil
  return n;
}

eng::MeshPtr Block(Vec3 size) {
  auto m = std::make_shared<eng::Mesh>(*meshes::Box());
  m->name = "block";
  m->backendId = 0;
  for (Vec3& p : m->positions) p *= size;
  return m;
}

}  // namespace content::levels
