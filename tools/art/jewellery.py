"""The jewellery on the rack (assets/jewellery/*.glb), each about the point where it is
worn (the piece's origin), facing the camera (-z) in game coordinates, and big enough to
take with a finger (about 4 cm across): a gold stud with a pink stone, a silver hoop
with a bead, and a rose-gold dangle with a drop-shaped stone. Also the rack's bar."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import box, material, metal  # noqa: E402

BUDGET = 1500


def gem(name, srgb):
    return material(name, srgb, roughness=0.05, emissive=tuple(c * 0.25 for c in srgb))


def facing_camera(obj):
    """Turns an object made about Blender's z (game y) to face the game's -z."""
    obj.rotation_euler = (math.radians(-90), 0, 0)
    return obj


def stud():
    piece = common.empty("Stud")
    gold = metal("Gold", (1.0, 0.80, 0.42))
    facing_camera(common.shape("Setting", common.bm_lathe([(0, -0.004), (0.017, -0.004), (0.019, 0.0), (0.017, 0.004),
                                                          (0, 0.004)], 24), gold, piece))
    facing_camera(common.shape("Stone", common.bm_gem(0.014, 0.016, 12), gem("PinkStone", (1.0, 0.45, 0.65)), piece,
                               (0, 0, -0.008)))
    for i in range(4):
        a = math.pi / 4 + i * math.pi / 2
        common.shape("Prong", common.bm_sphere(0.0035, 8, 6), gold, piece,
                     (0.014 * math.cos(a), 0.014 * math.sin(a), -0.007))
    common.repaint()
    common.flatten()
    common.export("jewellery/stud", BUDGET)


def hoop():
    piece = common.empty("Hoop")
    silver = metal("Silver", (0.93, 0.94, 0.97))
    ring = common.shape("Ring", common.bm_torus(0.019, 0.0035, 32, 10), silver, piece, (0, -0.019, 0))
    ring.rotation_euler = (math.radians(90), 0, 0)
    common.shape("Bead", common.bm_sphere(0.006, 12, 8), gem("BlueStone", (0.45, 0.75, 1.0)), piece, (0, -0.038, 0))
    common.repaint()
    common.flatten()
    common.export("jewellery/hoop", BUDGET)


def dangle():
    piece = common.empty("Dangle")
    rose = metal("RoseGold", (0.98, 0.70, 0.62))
    common.shape("Top", common.bm_sphere(0.0065, 12, 8), rose, piece)
    for i in range(2):
        link = common.shape("Link%d" % i, common.bm_torus(0.0045, 0.0012, 12, 6), rose, piece,
                            (0, -0.011 - 0.008 * i, 0))
        link.rotation_euler = (math.radians(90), 0, math.radians(90 * i))
    drop = common.shape("Drop", common.bm_lathe([(0, 0), (0.004, -0.004), (0.011, -0.016), (0.012, -0.024),
                                                 (0.008, -0.032), (0, -0.035)], 16),
                        gem("MintStone", (0.45, 0.95, 0.78)), piece, (0, -0.024, 0))
    del drop
    common.repaint()
    common.flatten()
    common.export("jewellery/dangle", BUDGET)


def lock():
    # The padlock over a locked piece: body below its origin, shackle above, facing -z.
    padlock = common.empty("Padlock")
    body = material("LockBody", (0.55, 0.42, 0.85), roughness=0.35)
    box("Body", (0.038, 0.03, 0.01), body, padlock, (0, -0.008, 0), bevel=0.005)
    shackle = common.shape("Shackle", common.bm_torus(0.011, 0.0025, 20, 8), metal("Silver", (0.93, 0.94, 0.97)),
                           padlock, (0, 0.008, 0))
    shackle.rotation_euler = (math.radians(90), 0, 0)
    common.shape("Keyhole", common.bm_cylinder(0.0035, 0.004, 12), material("Keyhole", (0.16, 0.12, 0.2)), padlock,
                 (0, -0.006, -0.005)).rotation_euler = (math.radians(90), 0, 0)
    box("Slot", (0.003, 0.008, 0.004), material("Keyhole", (0.16, 0.12, 0.2)), padlock, (0, -0.011, -0.005))
    common.repaint()
    common.flatten()
    common.export("jewellery/lock", BUDGET)


def rack():
    # The bar the pieces hang from (the rack's origin is the hooks' line), with six hooks.
    r = common.empty("Rack")
    wood = material("RackWood", (0.85, 0.62, 0.45), roughness=0.55)
    gold = metal("Gold", (1.0, 0.80, 0.42))
    box("Bar", (0.66, 0.03, 0.025), wood, r, (0, 0, 0.02), bevel=0.008)
    for end in (-1, 1):
        common.shape("Knob", common.bm_sphere(0.02, 12, 8), gold, r, (end * 0.34, 0, 0.02))
    for h in range(6):
        common.shape("Hook%d" % h, common.bm_cylinder(0.003, 0.035, 8), gold, r, (-0.25 + 0.1 * h, -0.02, 0.005))
    common.repaint()
    common.flatten()
    common.export("jewellery/rack", BUDGET)


common.make_all((stud, hoop, dangle, lock, rack), 0.07, (0.1, -0.02, -0.3), (0.1, -0.02, 0))
