"""The salon room (assets/salon/room.glb), in game coordinates: the floor, the back wall
behind the chair with its wainscot, the mirror framing the seated head, a shelf of
bottles and towels to the right, a plant and wall lights to the left, and a pendant lamp.
Node names kept from the grey box: Floor, BackWall, Mirror."""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import E, box, material  # noqa: E402

common.reset()
WALL_Z = 1.2           # the back wall's face towards the camera is at 1.15
MIRROR = (-2.05, 3.1)  # its centre on the wall


def planks(u, v):
    """Warm wooden planks along x, staggered, with a soft grain."""
    rows = 14
    row = np.floor(v * rows)
    offset = (row * 0.37) % 1.0
    x = (u * 3 + offset) % 1.0
    seam = (np.abs(x - 0.5) > 0.494) | ((v * rows) % 1.0 < 0.03)
    tone = 0.9 + 0.1 * np.sin(row * 12.9898 % 6.28) + 0.03 * np.sin(u * 80 + row * 3)
    base = np.stack([0.80 * tone, 0.60 * tone, 0.44 * tone, np.ones_like(u)], axis=-1)
    base[seam] = (0.55, 0.38, 0.27, 1)
    return base


def wallpaper(u, v):
    """Soft blush with faint vertical stripes."""
    stripe = (np.floor(u * 48) % 2) * 0.025
    return np.stack([0.98 - stripe, 0.86 - stripe, 0.87 - stripe, np.ones_like(u)], axis=-1)


room = common.empty("Salon")
floor_tex = common.image_from("planks", 512, 512, planks)
floor = box("Floor", (12, 0.1, 12), material("Wood", (1, 1, 1), roughness=0.7, image=floor_tex), room, (-2, -0.05, 0))
common.planar_uv(floor, (0, 1), (6.0, 6.0), (0.5, 0.5))  # planks 0.43 wide over the visible floor
wall_tex = common.image_from("wallpaper", 256, 64, wallpaper)
wall = box("BackWall", (12, 9, 0.1), material("Wallpaper", (1, 1, 1), roughness=0.9, image=wall_tex), room,
           (-2, 4.5, WALL_Z))
common.planar_uv(wall, (0, 2), (3.0, 9.0), (0.5, 0.5))

white = material("Trim", (0.98, 0.96, 0.93), roughness=0.5)
trim = [box("Wainscot", (12, 1.3, 0.06), white, room, (-2, 0.65, WALL_Z - 0.08)),
        box("Rail", (12, 0.08, 0.1), white, room, (-2, 1.32, WALL_Z - 0.1), bevel=0.02),
        box("Skirting", (12, 0.16, 0.1), material("Skirting", (0.85, 0.62, 0.66), roughness=0.5), room,
            (-2, 0.08, WALL_Z - 0.12))]
# Raised panels on the wainscot.
for i in range(9):
    trim.append(box("Panel%d" % i, (1.05, 0.8, 0.04), white, room, (-7.4 + 1.35 * i, 0.68, WALL_Z - 0.12), bevel=0.02))
common.join(trim, "Wainscot")

# The mirror: a gold rounded frame around pale glass, centred behind the seated head.
gold = material("Gold", (1.0, 0.80, 0.45), metallic=1.0, roughness=0.3)
outer = [(MIRROR[0] + x, MIRROR[1] + y) for x, y in common.rounded_rect(1.75, 1.95, 0.45)]
inner = [(MIRROR[0] + x, MIRROR[1] + y) for x, y in common.rounded_rect(1.55, 1.75, 0.35)]
mirror = common.mesh_object("Mirror", common.bm_panel(outer, WALL_Z - 0.14, WALL_Z - 0.05, inner), gold, room)
glass = common.mesh_object("Glass", common.bm_panel(inner, WALL_Z - 0.1, WALL_Z - 0.06),
                           material("MirrorGlass", (0.78, 0.88, 0.95), metallic=0.6, roughness=0.08), mirror)

# Wall lights either side of the mirror: a gold arm and a warm glowing globe.
bulb = material("Bulb", (1.0, 0.93, 0.78), roughness=0.3, emissive=(1.0, 0.85, 0.6))
for side, x in (("Left", MIRROR[0] - 1.25), ("Right", MIRROR[0] + 1.25)):
    plate = common.shape("Sconce" + side, common.bm_cylinder(0.07, 0.04, 16), gold, room, (x, 3.5, WALL_Z - 0.07))
    plate.rotation_euler = (math.radians(90), 0, 0)
    common.shape("Globe", common.bm_sphere(0.13, 16, 10), bulb, plate, (0, 0.0, -0.16))

# The shelf to the right: two boards on brackets, bottles, jars and rolled towels.
wood = material("ShelfWood", (0.93, 0.78, 0.62), roughness=0.6)
shelf = common.empty("Shelf", room, E(0.1, 0, WALL_Z))
pastel = [material("BottlePink", (0.97, 0.62, 0.72), roughness=0.25),
          material("BottleMint", (0.58, 0.86, 0.78), roughness=0.25),
          material("BottleLilac", (0.76, 0.68, 0.93), roughness=0.25),
          material("BottleAmber", (0.93, 0.66, 0.34), roughness=0.2)]
caps = material("Cap", (0.96, 0.96, 0.96), roughness=0.4)
towel = [material("TowelPeach", (1.0, 0.80, 0.68), roughness=0.95),
         material("TowelTeal", (0.55, 0.80, 0.82), roughness=0.95)]
parts = []
for level, y in enumerate((2.55, 3.45)):
    parts.append(box("Board%d" % level, (1.5, 0.06, 0.36), wood, shelf, (0, y, -0.2), bevel=0.015))
    for bx in (-0.6, 0.6):
        parts.append(box("Bracket", (0.04, 0.18, 0.25), gold, shelf, (bx, y - 0.12, -0.15)))
for i, (x, h, r) in enumerate(((-0.55, 0.36, 0.07), (-0.37, 0.28, 0.06), (-0.2, 0.42, 0.065))):
    b = common.bm_lathe([(0, 0), (r, 0), (r, h * 0.7), (r * 0.45, h * 0.85), (r * 0.45, h), (0, h)], 16)
    parts.append(common.shape("Bottle%d" % i, b, pastel[i], shelf, (x, 2.58, -0.22)))
    parts.append(common.shape("Cap%d" % i, common.bm_cylinder(r * 0.5, 0.05, 12), caps, shelf,
                              (x, 2.58 + h + 0.02, -0.22)))
for i, x in enumerate((0.15, 0.42)):
    t = common.shape("Towel%d" % i, common.bm_cylinder(0.11, 0.3, 16), towel[i], shelf, (x, 2.69, -0.22))
    t.rotation_euler = (math.radians(90), 0, 0)
    parts.append(t)
for i, x in enumerate((-0.45, -0.1, 0.25, 0.55)):
    h = 0.22 + 0.08 * (i % 2)
    jar = common.bm_lathe([(0, 0), (0.09, 0), (0.1, h * 0.5), (0.09, h), (0, h)], 16)
    parts.append(common.shape("Jar%d" % i, jar, pastel[(i + 1) % 4], shelf, (x, 3.48, -0.2)))
    parts.append(common.shape("Lid%d" % i, common.bm_cylinder(0.095, 0.04, 16), gold, shelf, (x, 3.5 + h, -0.2)))
common.join(parts, "ShelfItems")

# A plant in a pot to the left.
plant = common.empty("Plant", room, E(-4.3, 0, 0.6))
pot = common.shape("Pot", common.bm_lathe([(0, 0), (0.28, 0), (0.36, 0.6), (0.38, 0.62), (0, 0.62)], 20),
                   material("Terracotta", (0.93, 0.60, 0.45), roughness=0.8), plant)
leaf_mat = material("Leaf", (0.38, 0.70, 0.42), roughness=0.6)
leaves = []
for i in range(9):
    a = 2 * math.pi * i / 9
    height = 1.0 + 0.35 * ((i * 5) % 3)
    leaf = common.shape("Leaf%d" % i, common.bm_sphere(0.22, 10, 6), leaf_mat, plant,
                        (0.3 * math.cos(a), height, 0.3 * math.sin(a)))
    leaf.scale = (1.0, 0.35, 0.55)
    leaf.rotation_euler = (0.5 * math.cos(a), 0.5 * math.sin(a), a)
    leaves.append(leaf)
stem_mat = material("Stem", (0.30, 0.52, 0.32), roughness=0.7)
for i in range(3):
    s = common.shape("Stem%d" % i, common.bm_cylinder(0.025, 1.0, 8), stem_mat, plant, (0.1 * (i - 1), 0.95, 0))
    leaves.append(s)
common.join(leaves, "Leaves")

# A round rug under the chair, in two rings.
rug = common.empty("Rug", room, E(-2.05, 0, -1.3))
common.shape("RugOuter", common.bm_lathe([(0, 0.0), (1.0, 0.0), (1.03, 0.012), (0, 0.012)], 40),
             material("RugRose", (0.96, 0.72, 0.76), roughness=0.95), rug)
common.shape("RugInner", common.bm_lathe([(0, 0.0), (0.76, 0.0), (0.76, 0.016), (0, 0.016)], 40),
             material("RugCream", (0.99, 0.93, 0.88), roughness=0.95), rug)

# Two framed pictures on the left of the mirror: a heart and a pair of lips, painted.
def picture(name, x, y, w, h, paint, frame_colour):
    pic = common.image_from(name, 64, 64, paint)
    outer = [(x + px, y + py) for px, py in common.rounded_rect(w, h, 0.05, 3)]
    inner = [(x + px, y + py) for px, py in common.rounded_rect(w - 0.1, h - 0.1, 0.02, 3)]
    common.mesh_object(name + "Frame", common.bm_panel(outer, WALL_Z - 0.09, WALL_Z - 0.05, inner),
                       material(name + "FrameColour", frame_colour, roughness=0.5), room)
    canvas = common.box(name + "Canvas", (w - 0.1, h - 0.1, 0.01), material(name + "Art", (1, 1, 1), image=pic), room,
                        (x, y, WALL_Z - 0.06))
    common.planar_uv(canvas, (0, 2), (-(w - 0.1), h - 0.1), (0.5, 0.5))  # Blender's x is the game's -x


def heart(u, v):
    x, y = (u - 0.5) * 2.4, (v - 0.45) * 2.4
    inside = (x * x + y * y - 1) ** 3 - x * x * y ** 3 < 0
    bg = np.stack([np.full_like(u, 1.0), np.full_like(u, 0.95), np.full_like(u, 0.9), np.ones_like(u)], axis=-1)
    bg[inside] = (0.95, 0.42, 0.55, 1)
    return bg


def lips(u, v):
    x, y = (u - 0.5) * 2.2, (v - 0.5) * 2.2
    top = (y > 0) & (y < 0.45 - 0.5 * x * x + 0.18 * np.cos(x * 7)) & (np.abs(x) < 0.9)
    bottom = (y <= 0) & (y > -0.5 + 0.6 * x * x) & (np.abs(x) < 0.9)
    bg = np.stack([np.full_like(u, 0.93), np.full_like(u, 0.96), np.full_like(u, 0.95), np.ones_like(u)], axis=-1)
    bg[top | bottom] = (0.86, 0.22, 0.36, 1)
    return bg


picture("Heart", -4.05, 3.75, 0.7, 0.7, heart, (0.98, 0.96, 0.93))
picture("Lips", -4.05, 2.6, 0.7, 0.55, lips, (1.0, 0.80, 0.45))

# A pendant lamp over the chair, hanging from above the frame.
lamp = common.empty("Lamp", room, E(-2.05, 0, -0.6))
cord = common.shape("Cord", common.bm_cylinder(0.015, 4.0, 8), material("Cord", (0.2, 0.2, 0.22)), lamp, (0, 7.2, 0))
shade = common.shape("Shade", common.bm_lathe([(0.06, 0.4), (0.5, 0), (0.52, 0.0), (0.08, 0.42)], 24),
                     material("Shade", (0.98, 0.85, 0.60), roughness=0.5, double_sided=True), lamp, (0, 4.8, 0))
common.shape("LampBulb", common.bm_sphere(0.12, 12, 8), bulb, lamp, (0, 4.85, 0))

common.repaint(keep=("Wood", "Wallpaper", "HeartArt", "LipsArt"))
# One node for everything the game never names: one draw per material.
decor = [o for o in room.children if o.name not in ("Floor", "BackWall", "Mirror", "Shelf")]
common.merge("Decor", decor, room)
common.merge("Mirror", [mirror], room)
common.merge("Shelf", [shelf], room)
common.export("salon/room", budget=20000)
common.preview("room")
