# What makes each customer look like themselves, and where the game's spots sit on a
# face. Face places (the features and the spots) are head space (x right, y up, about
# the head centre) in units of a reference head of radius 0.26, scaled by each look's
# face_scale; the markers are found by casting rays onto the real skin, so they lie on
# it whatever the face's shape. Colours are sRGB, as a painter picks them.
import math
from dataclasses import dataclass

# group -> [(kind, a, b, lift)]: "front" rays at (x=a, y=b) along -z; "side" rays at
# (y=a, z=b) from beside the head towards it, where the ears go with the head's size
# rather than the face's. lift: metres off the skin.
PIN_POINTS = {
    "RightEar": [("side", -0.09, 0.02, 0.006), ("side", -0.03, 0.035, 0.006), ("side", 0.04, 0.03, 0.006)],
    "LeftEar": [("side", -0.09, 0.02, 0.006), ("side", -0.03, 0.035, 0.006), ("side", 0.04, 0.03, 0.006)],
    "Nose": [("front", -0.03, -0.062, 0.006), ("front", 0.03, -0.062, 0.006)],
    "LeftEye": [("front", -0.085, 0.125, 0.006), ("front", -0.135, 0.1, 0.006)],
    "RightEye": [("front", 0.085, 0.125, 0.006), ("front", 0.135, 0.1, 0.006)],
    "Lip": [("front", -0.036, -0.13, 0.006), ("front", 0.036, -0.13, 0.006), ("front", 0.0, -0.152, 0.006)],
}
DUST_SPOTS = [(-0.12, -0.06), (0.12, -0.06), (0.0, 0.17), (-0.07, -0.18), (0.07, -0.18)]
BLACKHEAD_SPOTS = [(-0.02, -0.045, 0.002), (0.02, -0.045, 0.002), (-0.12, -0.06, 0.002), (0.12, -0.06, 0.002)]
STRIP_SPOTS = [(0.0, -0.02, 0.004), (0.0, 0.21, 0.004), (0.0, -0.2, 0.004)]  # nose, forehead, chin
BEARD_SPOTS = [(-0.15, -0.12), (0.15, -0.12), (-0.09, -0.17), (0.09, -0.17), (-0.03, -0.2), (0.03, -0.2)]

# The features, in the same units.
EYE_X, EYE_Y, EYE_RADIUS = 0.102, 0.02, 0.062
NOSE_Y = -0.055
MOUTH_Y = -0.135

# Where a man's stubble shadows the face: an ellipse round the jaw below the cheeks,
# clear of the mouth; its edge fades over FADE.
STUBBLE_TOP, STUBBLE_FADE = -0.07, 0.035


def stubble_density(x, y):
    """0..1, how much stubble at (x, y) on the face (reference units)."""
    jaw = min(1.0, (STUBBLE_TOP - y) / STUBBLE_FADE)
    mouth = math.hypot(x / 0.075, (y - MOUTH_Y) / 0.032) - 1.0
    clear = min(1.0, max(0.0, mouth / 0.35))
    side = min(1.0, max(0.0, (0.27 - abs(x)) / 0.05))
    return max(0.0, jaw) * clear * side


# Hair pieces, in head radii about the head centre: (position, surface radius, kind,
# ellipsoid scale (x, y, z), negative). A metaball's surface lies at 0.575 of its radius.
# Locks: (points, radii), tapered tubes swept along points (head radii) for the parts
# of a cut that have an edge: fringes, tails, quiffs.
def cap(front=1.0, back=1.0, top=1.0):
    return [
        ((0, 0.2, -0.06), 1.04, "ELLIPSOID", (1.07, 0.97 * top, 1.08 * back), False),
        ((0, -0.36, 1.05), 0.8, "ELLIPSOID", (1.25, 1.45 * front, 0.85), True),  # the face stays clear
        ((1.1, -0.2, 0.05), 0.3, "BALL", (1, 1, 1), True),  # and the ears
        ((-1.1, -0.2, 0.05), 0.3, "BALL", (1, 1, 1), True),
    ]


def sweep(side, height=0.78, reach=0.7):
    """A lock from the crown over one temple, its tip above the brow."""
    pts = [(0.05 * side, 1.02, 0.2), (0.35 * side, height + 0.14, 0.72), (reach * side, height - 0.12, 0.78),
           (0.86 * side, height - 0.38, 0.58)]
    return pts, [0.24, 0.2, 0.13, 0.03]


def long_hair(r):
    balls = cap()
    for k in range(5):  # a fall of soft locks down the back, clear of the ears
        y = -0.25 - 0.34 * k
        for x in (-0.55, 0.0, 0.55):
            balls.append(((x * (1 - 0.05 * k), y, -0.6 - 0.05 * k), 0.42 - 0.025 * k, "BALL", (1, 1, 1), False))
    locks = [sweep(1), sweep(-1, height=0.86, reach=0.55)]
    for side in (-1, 1):  # the ends curl in below the ears
        locks.append(([(0.9 * side, 0.2, -0.35), (1.02 * side, -0.5, -0.45), (0.92 * side, -1.2, -0.4),
                       (0.7 * side, -1.55, -0.2)], [0.26, 0.24, 0.18, 0.05]))
    return balls, locks


def bun(r):
    balls = cap(top=1.02) + [((0, 1.08, -0.42), 0.44, "BALL", (1, 1, 1), False),
                             ((0, 0.9, -0.3), 0.3, "BALL", (1, 1, 1), False)]
    locks = [sweep(-1), sweep(1, height=0.88, reach=0.5)]
    locks.append(([(0.25, 1.3, -0.2), (0.0, 1.42, -0.5), (-0.25, 1.28, -0.75)], [0.12, 0.14, 0.04]))  # the bun's twist
    return balls, locks


def ponytail(r):
    balls = cap()
    locks = [sweep(1), sweep(-1, height=0.9, reach=0.5)]
    locks.append(([(0, 0.55, -0.95), (0, 0.35, -1.25), (0, -0.15, -1.35), (0, -0.7, -1.2), (0, -1.1, -0.95)],
                  [0.2, 0.26, 0.24, 0.16, 0.03]))
    return balls, locks


def crop(r):
    balls = cap(front=1.03, top=0.95)
    locks = [([(0.45, 0.98, 0.35), (0.15, 1.02, 0.66), (-0.3, 0.9, 0.8)], [0.22, 0.18, 0.04]),  # parted, combed across
             ([(0.55, 0.85, 0.55), (0.3, 0.9, 0.78), (-0.05, 0.82, 0.9)], [0.16, 0.13, 0.03])]
    return balls, locks


def curls(r):
    balls = cap(front=1.04, top=0.95)
    for i in range(14):
        a = 2 * math.pi * i / 14
        balls.append(((0.7 * math.cos(a), 0.78 + 0.08 * math.sin(3 * a), 0.68 * math.sin(a) - 0.12), 0.26, "BALL", (1, 1, 1),
                      False))
    balls.append(((0, 1.02, 0.0), 0.36, "BALL", (1, 1, 1), False))
    return balls, []


def quiff(r):
    balls = cap(front=1.04, top=0.95)
    locks = [([(0.0, 0.92, -0.1), (0.05, 1.08, 0.35), (0.0, 1.08, 0.68), (-0.12, 0.92, 0.86)], [0.34, 0.34, 0.26, 0.06]),
             ([(0.32, 0.9, -0.05), (0.34, 1.02, 0.35), (0.26, 0.98, 0.66)], [0.24, 0.22, 0.05]),
             ([(-0.32, 0.9, -0.05), (-0.32, 1.02, 0.35), (-0.26, 0.98, 0.62)], [0.24, 0.2, 0.05])]
    return balls, locks


# The head's size against the body. The work views show one unit as 3000 reference
# pixels (the tools follow the finger 1:1), so a phone held upright is 0.36 units wide
# there: at this size the whole face, the beard's outer tufts included, fits across it
# with a margin. The looks below give the head and the features as designed at 1.
HEAD_SIZE = 0.76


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
    jaw: float = 0.2            # how much the jaw narrows towards the chin
    face_scale: float = 1.45    # the features' scale against the reference head
    beard: bool = False
    stubble: bool = False
    long_sleeves: bool = False
    hair_triangles: int = 2500
    build: float = 1.0          # shoulder width factor

    def __post_init__(self):
        self.head_radius *= HEAD_SIZE
        self.face_scale *= HEAD_SIZE


# The roster's order and names; the colours are the layout's.
CUSTOMERS = [
    Look("Emma Rose", True, (0.96, 0.80, 0.69), (0.45, 0.26, 0.13), (0.85, 0.30, 0.45), (0.22, 0.24, 0.42),
         (0.95, 0.92, 0.9), (0.25, 0.45, 0.30), (0.86, 0.42, 0.46), 0.41, long_hair, jaw=0.24),
    Look("Sofia Lane", True, (0.78, 0.57, 0.44), (0.10, 0.08, 0.07), (0.30, 0.60, 0.80), (0.92, 0.9, 0.85),
         (0.55, 0.3, 0.2), (0.28, 0.17, 0.08), (0.70, 0.32, 0.34), 0.405, bun, jaw=0.23, long_sleeves=True),
    Look("Mia Chen", True, (0.93, 0.76, 0.62), (0.06, 0.06, 0.07), (0.55, 0.75, 0.35), (0.15, 0.15, 0.18),
         (0.85, 0.25, 0.3), (0.20, 0.13, 0.07), (0.86, 0.44, 0.48), 0.4, ponytail, jaw=0.24),
    Look("Jack Miller", False, (0.90, 0.72, 0.58), (0.45, 0.30, 0.15), (0.25, 0.30, 0.55), (0.3, 0.28, 0.25),
         (0.35, 0.22, 0.15), (0.30, 0.45, 0.65), (0.74, 0.47, 0.44), 0.41, crop, jaw=0.15, beard=True,
         stubble=True, build=1.1),
    Look("Omar Haddad", False, (0.62, 0.44, 0.32), (0.08, 0.06, 0.05), (0.80, 0.55, 0.20), (0.2, 0.22, 0.3),
         (0.15, 0.15, 0.15), (0.22, 0.14, 0.08), (0.56, 0.34, 0.30), 0.415, curls, jaw=0.14, stubble=True,
         long_sleeves=True, build=1.08),
    Look("Leo Santos", False, (0.84, 0.64, 0.50), (0.20, 0.12, 0.08), (0.35, 0.35, 0.38), (0.55, 0.45, 0.3),
         (0.9, 0.9, 0.9), (0.30, 0.22, 0.12), (0.70, 0.44, 0.40), 0.41, quiff, jaw=0.16, stubble=True, build=1.12),
]
