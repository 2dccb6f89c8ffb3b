"""The bonus levels' makeup (assets/kits/*.glb): each item centred on its origin in game
coordinates, lying along x or standing as it rests on a tray, at the sizes the levels
give their slots. The item's own colour is the game's: parts in the white "Tint"
materials take it (TintDark a shade darker, TintLight a shade lighter); metals, caps and
bristles keep theirs."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import E, material  # noqa: E402

BUDGET = 2500


def tint():
    return material("Tint", (1, 1, 1), roughness=0.35)


def tint_dark():
    return material("TintDark", (1, 1, 1), roughness=0.45)


def tint_light():
    return material("TintLight", (1, 1, 1), roughness=0.3)


def gold():
    return material("GoldMetal", (0.98, 0.82, 0.5), metallic=1.0, roughness=0.3)


def silver():
    return material("SilverMetal", (0.9, 0.91, 0.94), metallic=1.0, roughness=0.25)


def black():
    return material("Black", (0.16, 0.14, 0.16), roughness=0.4)


def along_x(name, profile, mat, parent, x=0.0, segments=24):
    """A solid turned about the game's x axis from (radius, x) points."""
    o = common.mesh_object(name, common.bm_lathe(profile, segments), mat, parent, location=E(x, 0, 0))
    o.rotation_euler = (0, math.radians(-90), 0)  # the lathe's axis (Blender z) to game +x
    return o


def upright(name, profile, mat, parent, y=0.0, segments=24):
    return common.shape(name, common.bm_lathe(profile, segments), mat, parent, (0, y, 0))


def lipstick():
    item = common.empty("Lipstick")
    # Turned about game x: heights run towards -x in Blender order, so profiles go from the
    # item's +x end (the bullet) back to its case.
    along_x("Case", [(0, 0), (0.12, 0), (0.125, 0.02), (0.125, 0.48), (0.12, 0.5), (0, 0.5)], gold(), item, -0.37)
    along_x("Band", [(0, 0), (0.128, 0), (0.128, 0.05), (0, 0.05)], silver(), item, 0.13)
    along_x("Bullet", [(0, 0), (0.095, 0), (0.095, 0.14), (0.06, 0.22), (0.02, 0.24), (0, 0.24)], tint(), item, 0.17)
    common.flatten()
    common.export("kits/lipstick", BUDGET)


def mascara():
    item = common.empty("Mascara")
    along_x("Tube", [(0, 0), (0.095, 0), (0.1, 0.03), (0.1, 0.67), (0.09, 0.7), (0, 0.7)], tint(), item, -0.5)
    along_x("Ring", [(0, 0), (0.103, 0), (0.103, 0.04), (0, 0.04)], silver(), item, 0.18)
    along_x("Cap", [(0, 0), (0.085, 0), (0.085, 0.3), (0.06, 0.35), (0, 0.36)], black(), item, 0.2)
    common.flatten()
    common.export("kits/mascara", BUDGET)


def brush():
    item = common.empty("Brush")
    along_x("Handle", [(0, 0), (0.045, 0), (0.06, 0.4), (0.06, 0.8), (0, 0.8)], tint(), item, -0.7)
    along_x("Ferrule", [(0, 0), (0.06, 0), (0.075, 0.2), (0.075, 0.26), (0, 0.26)], silver(), item, 0.09)
    bristles = common.shape("Bristles", common.bm_sphere(0.5, 16, 10),
                            material("Bristles", (0.45, 0.33, 0.27), roughness=0.9), item, (0.5, 0, 0))
    bristles.scale = (0.42, 0.3, 0.22)  # Blender axes: game x, z, y
    common.flatten()
    common.export("kits/brush", BUDGET)


def pencil():
    item = common.empty("Pencil")
    along_x("Body", [(0, 0), (0.05, 0), (0.05, 0.9), (0, 0.9)], tint(), item, -0.5, segments=6)
    along_x("Wood", [(0, 0), (0.05, 0), (0.012, 0.1), (0, 0.1)], material("Wood", (0.95, 0.8, 0.6)), item, 0.4,
            segments=6)
    along_x("Point", [(0, 0), (0.014, 0), (0.0, 0.05)], black(), item, 0.49, segments=6)
    common.flatten()
    common.export("kits/pencil", BUDGET)


def powder():
    item = common.empty("Powder")
    upright("Case", [(0, -0.06), (0.37, -0.06), (0.39, -0.04), (0.39, 0.06), (0.33, 0.06), (0.33, 0.04), (0, 0.04)],
            gold(), item)
    upright("Powder", [(0, 0.0), (0.33, 0.0), (0.33, 0.055), (0, 0.06)], tint(), item)
    puff = common.shape("Puff", common.bm_sphere(0.5, 16, 8), material("Puff", (1.0, 0.97, 0.95), roughness=0.95), item,
                        (0.06, 0.085, -0.05))
    puff.scale = (0.34, 0.34, 0.05)
    common.flatten()
    common.export("kits/powder", BUDGET)


def palette():
    item = common.empty("Palette")
    common.box("Case", (0.92, 0.1, 0.6), material("PaletteCase", (0.2, 0.17, 0.2), roughness=0.4), item, bevel=0.02)
    pans = [tint(), tint_dark(), material("PanNude", (0.97, 0.85, 0.74), roughness=0.6),
            material("PanMauve", (0.78, 0.6, 0.7), roughness=0.6)]
    for i in range(4):
        upright("Pan%d" % i, [(0, 0.0), (0.085, 0.0), (0.085, 0.065), (0, 0.065)], pans[i], item) \
            .location = E(-0.3 + 0.2 * i, 0, 0.06)
    common.box("Mirror", (0.8, 0.006, 0.12), material("MirrorGlass", (0.82, 0.9, 0.96), metallic=0.6, roughness=0.08),
               item, (0, 0.051, -0.18))
    common.flatten()
    common.export("kits/palette", BUDGET)


def nail_polish():
    item = common.empty("NailPolish")
    upright("Bottle", [(0, -0.22), (0.16, -0.22), (0.19, -0.15), (0.19, 0.02), (0.12, 0.08), (0.06, 0.1), (0, 0.1)],
            tint(), item)
    upright("Cap", [(0, 0.09), (0.065, 0.09), (0.06, 0.28), (0.045, 0.3), (0, 0.3)], black(), item)
    common.flatten()
    common.export("kits/nail_polish", BUDGET)


def perfume():
    item = common.empty("Perfume")
    upright("Bottle", [(0, -0.25), (0.2, -0.25), (0.24, -0.18), (0.24, 0.02), (0.16, 0.1), (0.07, 0.12), (0, 0.12)],
            tint(), item)
    upright("Neck", [(0, 0.11), (0.055, 0.11), (0.055, 0.18), (0, 0.18)], gold(), item)
    common.shape("Stopper", common.bm_sphere(0.085, 16, 10), tint_light(), item, (0, 0.25, 0))
    common.flatten()
    common.export("kits/perfume", BUDGET)


def blush():
    item = common.empty("Blush")
    upright("Tin", [(0, -0.04), (0.93, -0.04), (0.95, -0.02), (0.95, 0.04), (0.9, 0.04), (0.9, 0.02), (0, 0.02)],
            silver(), item, segments=40)
    upright("Powder", [(0, 0.0), (0.9, 0.0), (0.9, 0.045), (0, 0.05)], tint(), item, segments=40)
    for i in range(5):
        a = math.radians(72 * i)
        petal = common.shape("Petal%d" % i, common.bm_sphere(0.5, 12, 6), tint_light(), item,
                             (0.32 * math.sin(a), 0.05, 0.32 * math.cos(a)))
        petal.scale = (0.3, 0.5, 0.03)
        petal.rotation_euler = (0, 0, -a)
    common.flatten()
    common.export("kits/blush", BUDGET)


GLASS_RADIUS = 0.88  # the hand mirror's new glass (Level_4), inside the frame's well


def glass_reflection():
    """What a hand mirror shows from above: a pale sky, lighter towards the top, crossed by
    two diagonal streaks of light, a little darker at the rim. Broken glass uses it too,
    mapped the same way across its pieces, so the streaks run on over the cracks."""
    import numpy as np

    def paint(u, v):
        x, y = u * 2 - 1, v * 2 - 1
        sky = np.stack([0.76 + 0.08 * y, 0.85 + 0.07 * y, 0.96 + 0.03 * y], -1)
        d = (x + y) / math.sqrt(2)
        streaks = 0.85 * np.exp(-((d - 0.22) / 0.09) ** 2) + 0.6 * np.exp(-((d - 0.5) / 0.035) ** 2)
        rim = np.clip((np.sqrt(x * x + y * y) - 0.7) / 0.3, 0, 1) ** 2 * 0.18
        rgb = sky * (1 - rim[..., None]) + streaks[..., None] * (1 - sky)
        return np.concatenate([rgb, np.ones_like(u)[..., None]], -1)
    return common.image_from("GlassReflection", 128, 128, paint)


def mirror_glass():
    item = common.empty("MirrorGlass")
    glass = material("Glass", (1, 1, 1), metallic=0.3, roughness=0.08, image=glass_reflection())
    r = GLASS_RADIUS
    disc = upright("Disc", [(0, -0.02), (r, -0.02), (r, 0.02), (0, 0.02)], glass, item, segments=40)
    # Seen from above, u runs with game x and v with game z across the whole disc.
    common.planar_uv(disc, axes=(0, 1), scale=(-2 * r, -2 * r), offset=(0.5, 0.5))
    common.flatten()
    common.export("kits/mirror_glass", 400)


common.make_all((lipstick, mascara, brush, pencil, powder, palette, nail_polish, perfume, blush, mirror_glass), 1.2,
                (4.8, 3.0, -12.0), (4.8, 0, 0))
