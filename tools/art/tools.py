"""The salon's tools (assets/tools/*.glb), each in its tool's own frame in game
coordinates (metres; the tool's origin is its working point, as the game aims it):
highlighter, needle, loop (handle and turning ring apart), pinch machine, tweezer, nose
hair trimmer, clipper, spray bottle, blackhead remover, and the tray they wait on."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import E, box, material  # noqa: E402

BUDGET = 3000  # triangles a tool


def steel():
    return common.metal("Steel", (0.86, 0.87, 0.9))


def rod(name, radius, a, b, mat, parent=None, segments=12):
    """A cylinder from game point a to game point b."""
    import mathutils
    pa, pb = mathutils.Vector(E(*a)), mathutils.Vector(E(*b))
    o = common.mesh_object(name, common.bm_cylinder(radius, (pb - pa).length, segments), mat, parent,
                           location=(pa + pb) / 2)
    o.rotation_mode = 'QUATERNION'
    o.rotation_quaternion = (pb - pa).to_track_quat('Z', 'Y')
    return o


def lathe_y(name, profile, mat, parent=None, at=(0, 0, 0), segments=20):
    """A solid turned about the game's y axis from (radius, height) points."""
    return common.shape(name, common.bm_lathe(profile, segments), mat, parent, at)


def highlighter():
    # A marker pen along +y, centred, nib down at -y (the tool places it leaning to the tip).
    pen = common.empty("Highlighter")
    body = material("PenYellow", (1.0, 0.86, 0.2), roughness=0.35)
    lathe_y("Body", [(0, -0.07), (0.011, -0.07), (0.011, 0.06), (0, 0.06)], body, pen)
    lathe_y("Cap", [(0, 0.055), (0.0125, 0.055), (0.0125, 0.085), (0.008, 0.09), (0, 0.09)],
            material("PenCap", (0.98, 0.45, 0.6), roughness=0.35), pen)
    box("Clip", (0.004, 0.035, 0.006), material("PenCapDark", (0.9, 0.35, 0.5)), pen, (0, 0.065, -0.013))
    lathe_y("Nib", [(0, -0.095), (0.003, -0.093), (0.008, -0.075), (0.011, -0.07), (0, -0.07)],
            material("Ink", (0.12, 0.12, 0.14), roughness=0.5), pen)
    common.repaint()
    common.flatten()
    common.export("tools/highlighter", BUDGET)


def needle():
    # Tip at the origin, shaft up +y, a coloured grip at the top.
    tool = common.empty("Needle")
    lathe_y("Shaft", [(0, 0), (0.0012, 0.006), (0.0028, 0.03), (0.0028, 0.175), (0, 0.175)], steel(), tool, segments=12)
    lathe_y("Grip", [(0, 0.17), (0.008, 0.17), (0.0095, 0.18), (0.0095, 0.225), (0.007, 0.235), (0, 0.235)],
            material("GripMint", (0.45, 0.82, 0.75), roughness=0.5), tool)
    common.repaint()
    common.flatten()
    common.export("tools/needle", BUDGET)


def loop_handle():
    # The handle rises from the ring's centre; the ring turns about x, so it is separate.
    tool = common.empty("LoopHandle")
    lathe_y("Handle", [(0, 0.02), (0.004, 0.02), (0.007, 0.05), (0.008, 0.17), (0.006, 0.18), (0, 0.18)],
            material("HandleLilac", (0.7, 0.6, 0.92), roughness=0.45), tool)
    rod("Neck", 0.0025, (0, 0.024, 0), (0, 0.05, 0), steel(), tool)
    common.repaint()
    common.flatten()
    common.export("tools/loop_handle", BUDGET)


def loop_ring():
    ring = common.shape("LoopRing", common.bm_torus(0.024, 0.003, 32, 8), steel())
    ring.rotation_euler = (0, math.radians(90), 0)  # in the game's yz plane
    common.repaint()
    common.flatten()
    common.export("tools/loop_ring", BUDGET)


def pinch_machine():
    # A piercing gun: a rounded body, a grip down, a nose pointing +z at the origin.
    tool = common.empty("PinchMachine")
    pink = material("GunPink", (0.95, 0.45, 0.55), roughness=0.35)
    white = material("GunWhite", (0.97, 0.96, 0.95), roughness=0.4)
    box("Body", (0.03, 0.04, 0.09), pink, tool, (0, 0.06, -0.05), bevel=0.012)
    grip = box("Grip", (0.026, 0.08, 0.032), pink, tool, (0, 0.015, -0.08), bevel=0.01)
    grip.rotation_euler = (math.radians(-15), 0, 0)
    box("Trigger", (0.01, 0.025, 0.01), white, tool, (0, 0.03, -0.055), bevel=0.003)
    rod("Nose", 0.006, (0, 0.06, -0.005), (0, 0.06, 0.012), white, tool)
    common.repaint()
    common.flatten()
    common.export("tools/pinch_machine", BUDGET)


def tweezer():
    # Two steel arms meeting at the top, tips apart at the origin.
    tool = common.empty("Tweezer")
    for side in (-1, 1):
        arm = box("Arm", (0.006, 0.11, 0.002), steel(), tool, (side * 0.004, 0.055, 0))
        arm.rotation_euler = (0, math.radians(side * 2.5), 0)
    box("Hinge", (0.012, 0.012, 0.006), material("TweezerPink", (0.95, 0.55, 0.65), roughness=0.4), tool,
        (0, 0.105, 0), bevel=0.002)
    common.repaint()
    common.flatten()
    common.export("tools/tweezer", BUDGET)


def nose_hair_trimmer():
    tool = common.empty("NoseHairTrimmer")
    lathe_y("Body", [(0, 0.02), (0.01, 0.02), (0.013, 0.04), (0.013, 0.11), (0.01, 0.12), (0, 0.12)],
            material("TrimmerGrey", (0.33, 0.35, 0.42), roughness=0.4), tool)
    lathe_y("Head", [(0, 0), (0.005, 0), (0.008, 0.02), (0, 0.02)], steel(), tool, segments=12)
    box("Button", (0.004, 0.012, 0.006), material("ButtonMint", (0.4, 0.85, 0.7)), tool, (0, 0.08, -0.013))
    common.repaint()
    common.flatten()
    common.export("tools/nose_hair_trimmer", BUDGET)


def clipper():
    # The cutting head at the origin (its comb along x), the body below it.
    tool = common.empty("Clipper")
    body = material("ClipperNavy", (0.22, 0.25, 0.38), roughness=0.35)
    box("Body", (0.05, 0.13, 0.035), body, tool, (0, -0.08, 0.002), bevel=0.012)
    box("Grip", (0.052, 0.06, 0.03), material("ClipperGrip", (0.12, 0.13, 0.18), roughness=0.7), tool,
        (0, -0.11, 0.003), bevel=0.01)
    box("Switch", (0.012, 0.02, 0.006), material("SwitchGold", (1.0, 0.8, 0.4), metallic=1, roughness=0.3), tool,
        (0, -0.06, -0.017), bevel=0.002)
    box("Blade", (0.06, 0.012, 0.018), steel(), tool, (0, -0.008, 0), bevel=0.002)
    for i in range(9):
        box("Tooth", (0.004, 0.012, 0.012), steel(), tool, (-0.026 + 0.0065 * i, 0.003, 0.002))
    common.repaint()
    common.flatten()
    common.export("tools/clipper", BUDGET)


def bottle():
    # The nozzle at the origin sprays along +z; the body hangs below and behind it.
    tool = common.empty("Bottle")
    lathe_y("Body", [(0, -0.13), (0.03, -0.13), (0.032, -0.12), (0.032, -0.03), (0.018, -0.012), (0, -0.012)],
            material("BottleBlue", (0.45, 0.72, 0.98), roughness=0.15, alpha=0.8), tool, at=(0.03, 0, -0.04))
    white = material("SprayWhite", (0.97, 0.97, 0.97), roughness=0.4)
    box("Head", (0.026, 0.03, 0.05), white, tool, (0.015, 0.0, -0.022), bevel=0.008)
    box("Trigger", (0.012, 0.035, 0.01), white, tool, (0.015, -0.025, -0.0), bevel=0.003)
    rod("Tip", 0.004, (0.015, 0.0, 0.0), (0.015, 0.0, 0.006), material("NozzleMint", (0.4, 0.85, 0.7)), tool)
    common.repaint()
    common.flatten()
    common.export("tools/bottle", BUDGET)


def blackhead_remover():
    # A small steel loop at the origin facing the skin, the handle rising to the side.
    tool = common.empty("BlackHeadRemover")
    ring = common.shape("Loop", common.bm_torus(0.008, 0.0012, 20, 6), steel(), tool)
    ring.rotation_euler = (math.radians(90), 0, 0)  # facing the skin (+z)
    rod("Handle", 0.0028, (0.0, 0.008, 0), (0.022, 0.135, -0.02), steel(), tool)
    rod("Grip", 0.0045, (0.009, 0.06, -0.008), (0.02, 0.12, -0.018), material("GripPeach", (1.0, 0.7, 0.6)), tool)
    common.repaint()
    common.flatten()
    common.export("tools/blackhead_remover", BUDGET)


def tray():
    # The tray top (its origin) on a trolley stand down to the floor (2.12 below), and the
    # pegboard the waiting tools hang in front of, one above the other.
    t = common.empty("ToolTray")
    white = material("TrayWhite", (0.96, 0.95, 0.96), roughness=0.3)
    mint = material("TrayMint", (0.55, 0.85, 0.78), roughness=0.4)
    box("TrayTop", (0.35, 0.02, 0.3), white, t, bevel=0.006)
    box("Rim", (0.36, 0.03, 0.01), mint, t, (0, 0.01, -0.15), bevel=0.004)
    box("Pegboard", (0.2, 0.9, 0.015), material("Pegboard", (0.99, 0.86, 0.88), roughness=0.6), t,
        (-0.08, 0.5, 0.0), bevel=0.01)
    for i in range(10):
        rod("Peg", 0.003, (-0.08, 0.08 + 0.09 * i, -0.008), (-0.08, 0.08 + 0.09 * i, -0.03), steel(), t, segments=6)
    rod("Pole", 0.018, (0, -0.01, 0.05), (0, -2.08, 0.05), material("Chrome", (0.92, 0.93, 0.96), metallic=1.0,
                                                                   roughness=0.18), t)
    common.shape("Base", common.bm_lathe([(0, 0), (0.22, 0), (0.2, 0.03), (0, 0.04)], 24), mint, t, (0, -2.12, 0.05))
    common.repaint()
    common.flatten()
    common.export("tools/tray", BUDGET)


common.make_all((highlighter, needle, loop_handle, loop_ring, pinch_machine, tweezer, nose_hair_trimmer, clipper, bottle,
             blackhead_remover, tray), 0.12, (0.6, 0.0, -1.5), (0.6, 0.0, 0))
