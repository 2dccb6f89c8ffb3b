# What makes each customer look like themselves, and where the game's spots sit on a
# face. Spot positions are head space (x right, y up, relative to the head centre) for
# a head of radius 0.26 and scale with each head; the markers are found by casting
# rays onto the real skin, so they lie on it whatever the face's shape.
from dataclasses import dataclass, field


# group -> [(kind, a, b, lift)]: "front" rays at (x=a, y=b) along -z; "side" rays at
# (y=a, z=b) from beside the head towards it. lift: metres off the skin.
PIN_POINTS = {
    "RightEar": [("side", -0.09, 0.02, 0.006), ("side", -0.03, 0.035, 0.006), ("side", 0.04, 0.03, 0.006)],
    "LeftEar": [("side", -0.09, 0.02, 0.006), ("side", -0.03, 0.035, 0.006), ("side", 0.04, 0.03, 0.006)],
    "Nose": [("front", -0.03, -0.045, 0.006), ("front", 0.03, -0.045, 0.006)],
    "LeftEye": [("front", -0.085, 0.125, 0.006), ("front", -0.135, 0.1, 0.006)],
    "RightEye": [("front", 0.085, 0.125, 0.006), ("front", 0.135, 0.1, 0.006)],
    "Lip": [("front", -0.04, -0.135, 0.006), ("front", 0.04, -0.135, 0.006), ("front", 0.0, -0.158, 0.006)],
}
DUST_SPOTS = [(-0.12, -0.06), (0.12, -0.06), (0.0, 0.17), (-0.07, -0.2), (0.07, -0.2)]
BLACKHEAD_SPOTS = [(-0.02, -0.03, 0.002), (0.02, -0.03, 0.002), (-0.1, -0.05, 0.002), (0.1, -0.05, 0.002)]
STRIP_SPOTS = [(0.0, -0.01, 0.004), (0.0, 0.19, 0.004), (0.0, -0.215, 0.004)]  # nose, forehead, chin
BEARD_SPOTS = [(-0.15, -0.11), (0.15, -0.11), (-0.09, -0.18), (0.09, -0.18), (-0.03, -0.215), (0.03, -0.215)]


def Linear(c):
    """sRGB to the linear colours glTF materials hold."""
    return tuple(((v + 0.055) / 1.055) ** 2.4 if v > 0.04045 else v / 12.92 for v in c)


# Hair pieces: (position in head radii, surface radius in head radii, kind, ellipsoid
# scale (x, y, z), negative). A metaball's surface lies at 0.575 of its radius.
def Cap(front=0.78, back=1.0, top=1.0):
    return [
        ((0, 0.2, -0.1), 1.02, "ELLIPSOID", (1.06, 0.95 * top, 1.08 * back), False),
        ((0, -0.3, 1.0), 0.75, "ELLIPSOID", (1.3, 1.45 * front, 0.8), True),   # the face stays clear
        ((1.08, -0.15, 0.05), 0.26, "BALL", (1, 1, 1), True),                   # and the ears
        ((-1.08, -0.15, 0.05), 0.26, "BALL", (1, 1, 1), True),
    ]


def Fringe(side=1):
    """A soft sweep of hair over one temple, clear of the forehead's middle."""
    return [((0.55 * side, 0.62, 0.62), 0.3, "BALL", (1, 1, 1), False),
            ((0.78 * side, 0.35, 0.55), 0.22, "BALL", (1, 1, 1), False)]


def LongHair(r):
    out = Cap() + Fringe(1)
    for k in range(6):  # a fall of soft locks down the back, clear of the ears
        y = -0.2 - 0.32 * k
        for x in (-0.55, 0.0, 0.55):
            out.append(((x * (1 - 0.05 * k), y, -0.62 - 0.05 * k), 0.42 - 0.02 * k, "BALL", (1, 1, 1), False))
    return out


def Bun(r):
    return Cap(top=1.02) + Fringe(-1) + [((0, 1.05, -0.45), 0.42, "BALL", (1, 1, 1), False),
                            ((0, 0.88, -0.3), 0.3, "BALL", (1, 1, 1), False)]


def Ponytail(r):
    out = Cap() + Fringe(1)
    for k in range(6):
        out.append(((0, 0.45 - 0.28 * k, -1.05 - 0.12 * k + 0.02 * k * k), 0.28 - 0.02 * k, "BALL", (1, 1, 1), False))
    return out


def Crop(r):
    return Cap(front=0.84, top=0.92) + [((0.25, 0.85, 0.35), 0.32, "BALL", (1, 1, 1), False)]


def Curls(r):
    out = Cap(front=0.86, top=0.9)
    import math
    for i in range(12):
        a = 2 * math.pi * i / 12
        out.append(((0.62 * math.cos(a), 0.82 + 0.08 * math.sin(3 * a), 0.62 * math.sin(a) - 0.1), 0.25, "BALL", (1, 1, 1), False))
    out.append(((0, 1.0, 0.0), 0.35, "BALL", (1, 1, 1), False))
    return out


def Quiff(r):
    return Cap(front=0.84, top=0.92) + [((0, 1.0, 0.45), 0.38, "ELLIPSOID", (1.3, 0.9, 1.0), False),
                                        ((0, 0.9, 0.1), 0.35, "BALL", (1, 1, 1), False)]


@dataclass
class Look:
    name: str
    female: bool
    skin: tuple
    hair_color: tuple
    shirt: tuple
    pants: tuple
    shoes: tuple
    iris: tuple
    lips: tuple
    head_radius: float
    hair: object
    jaw: float = 0.22           # how much the jaw narrows towards the chin
    beard: bool = False
    stubble: bool = False
    long_sleeves: bool = False
    hair_triangles: int = 3500
    build: float = 1.0          # shoulder width factor


def _l(*c):
    return Linear(c)


# The roster's order and names; colours are the layout's, in sRGB, made linear.
CUSTOMERS = [
    Look("Emma Rose", True, _l(0.96, 0.80, 0.69), _l(0.45, 0.26, 0.13), _l(0.85, 0.30, 0.45), _l(0.22, 0.24, 0.42),
         _l(0.95, 0.92, 0.9), _l(0.25, 0.45, 0.30), _l(0.80, 0.38, 0.42), 0.375, LongHair, jaw=0.3),
    Look("Sofia Lane", True, _l(0.78, 0.57, 0.44), _l(0.10, 0.08, 0.07), _l(0.30, 0.60, 0.80), _l(0.92, 0.9, 0.85),
         _l(0.55, 0.3, 0.2), _l(0.28, 0.17, 0.08), _l(0.62, 0.30, 0.30), 0.37, Bun, jaw=0.28, long_sleeves=True),
    Look("Mia Chen", True, _l(0.93, 0.76, 0.62), _l(0.06, 0.06, 0.07), _l(0.55, 0.75, 0.35), _l(0.15, 0.15, 0.18),
         _l(0.85, 0.25, 0.3), _l(0.20, 0.13, 0.07), _l(0.82, 0.42, 0.45), 0.365, Ponytail, jaw=0.3),
    Look("Jack Miller", False, _l(0.90, 0.72, 0.58), _l(0.45, 0.30, 0.15), _l(0.25, 0.30, 0.55), _l(0.3, 0.28, 0.25),
         _l(0.35, 0.22, 0.15), _l(0.30, 0.45, 0.65), _l(0.72, 0.45, 0.42), 0.375, Crop, jaw=0.18, beard=True,
         stubble=True, build=1.12),
    Look("Omar Haddad", False, _l(0.62, 0.44, 0.32), _l(0.08, 0.06, 0.05), _l(0.80, 0.55, 0.20), _l(0.2, 0.22, 0.3),
         _l(0.15, 0.15, 0.15), _l(0.22, 0.14, 0.08), _l(0.52, 0.32, 0.28), 0.38, Curls, jaw=0.17, stubble=True,
         long_sleeves=True, build=1.1),
    Look("Leo Santos", False, _l(0.84, 0.64, 0.50), _l(0.20, 0.12, 0.08), _l(0.35, 0.35, 0.38), _l(0.55, 0.45, 0.3),
         _l(0.9, 0.9, 0.9), _l(0.30, 0.22, 0.12), _l(0.68, 0.42, 0.38), 0.375, Quiff, jaw=0.2, stubble=True, build=1.15),
]
