# The six salon customers, in the roster's order: body, head, face, hair, a rig with
# its clips, the blink shape and the marker nodes the game places its spots by.
#
#   blender -b --factory-startup --python tools/art/characters/customers.py -- OUT_DIR [INDEX...]
#
# Writes OUT_DIR/customer<i>.glb. Everything is built in the game's model space
# (left-handed, y up, face on +z, the customer's right on +x, origin on the seat) and
# mapped to Blender's axes by common.E, so the exporter's conversion and the loader's
# mirror bring it back unchanged.
#
# The rest pose is the seated one: what the game reads from the file before any clip
# has run (head centre at HEAD_HEIGHT, the points on the skin) is what it sees seated.
# Only the body is skinned; the head's parts are rigid meshes on the head bone, and the
# "HeadCentre" node on that bone is where the game hangs what follows the face.
import math
import os
import random
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import common  # noqa: E402
import _looks as looks  # noqa: E402
import _rig as rig  # noqa: E402
from _shapes import Part, Surface, make_object, sphere, to_blender, to_game, tube  # noqa: E402

HEAD_HEIGHT = 2.24  # head centre above the origin, as in the game's layout: the chin just over the neck
HEAD = Vector((0, HEAD_HEIGHT, 0))
TRIANGLE_BUDGET = 16000  # one customer on screen at a time
EYE_DEPTH = 0.62  # the eyeball's centre behind the skin, in eye radii: it shows a cap only
EYE_OPENING = (0.78, 0.76)  # half the socket's rim across and up, in eye radii (the eye shows
# through about 0.87 of it)
LID_EDGE = 54  # degrees down from the top of the eye to the open lid's edge
BLINK = 84  # degrees the lid turns down to close


# ------------------------------------------------------------------- the head ---

def head_shape(look):
    """Deforms a unit sphere into a head: a round skull, full cheeks, a small chin."""
    def shape(d):
        sx = sy = sz = 1.0
        if d.y < 0:  # jaw and chin
            t = min(-d.y / 0.9, 1.0)
            sx -= look.jaw * t * t
            sz -= 0.06 * t
            sy += 0.05 * t
        else:
            sy += 0.04 * d.y
        if d.z < 0:  # the back of the skull
            sz += 0.06 * (-d.z) * max(d.y + 0.3, 0)
        if d.z > 0.3 and -0.6 < d.y < 0.1:  # cheeks
            sx += 0.04 * (1 - abs(d.y + 0.25) / 0.35)
        if d.z > 0.5:  # a flatter face
            sz -= 0.05 * (d.z - 0.5)
        return Vector((sx, sy, sz))
    return shape


def skull(part, look):
    r = look.head_radius
    sphere(part, HEAD, (r, r * 1.02, r * 0.97), seg=40, rings=30, shape=head_shape(look))


class Face:
    """Where a look's features go: reference face units to head-space metres."""

    def __init__(self, look):
        self.look = look
        self.s = look.face_scale
        part = Part()
        skull(part, look)
        tmp = make_object("SkullProbe", part, [])
        self.surface = Surface([tmp])
        bpy.data.objects.remove(tmp)

    def on_skull(self, x, y):
        """(point, normal) on the bare skull at reference (x, y)."""
        return self.surface.front(x * self.s, y * self.s, HEAD)

    def eyes(self):
        """(centre, radius, frame) for each eye: the frame's third axis looks out."""
        out = []
        re = looks.EYE_RADIUS * self.s
        for side in (-1, 1):
            p, _ = self.on_skull(side * looks.EYE_X, looks.EYE_Y)
            fwd = (Vector((0, 0, 1)) + Vector((side * 0.06, 0, 0))).normalized()
            x = Vector((0, 1, 0)).cross(fwd).normalized()
            y = fwd.cross(x)
            out.append((p - fwd * EYE_DEPTH * re, re, Matrix((x, y, fwd)).transposed()))
        return out


def nose_and_ears(part, look, face):
    s, r = face.s, look.head_radius
    # A small button nose, narrower at the bridge, sunk into the face.
    tip, _ = face.on_skull(0, looks.NOSE_Y)
    sphere(part, tip + Vector((0, 0, -0.014 * s)), (0.03 * s, 0.028 * s, 0.03 * s), seg=16, rings=10,
           shape=lambda d: Vector((1 - 0.3 * max(d.y, 0) + 0.14 * max(-d.y, 0), 1, 1 + 0.15 * max(-d.y, 0))))
    for side in (-1, 1):  # nostril wings, their inner halves drawn into the tip
        wing, _ = face.on_skull(side * 0.027, looks.NOSE_Y - 0.012)
        sphere(part, wing + Vector((0, 0, -0.011 * s)), (0.015 * s, 0.012 * s, 0.014 * s), seg=10, rings=6,
               shape=lambda d, side=side: Vector((1.6 if d.x * side < 0 else 1.0, 1, 1)))
    k = r / 0.26
    for side in (-1, 1):
        ear(part, HEAD + Vector((side * r * 0.99, -0.02 * k, -0.01 * k)), (0.03 * k, 0.08 * k, 0.052 * k), side)


def smoothstep(a, b, x):
    t = min(1.0, max(0.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


def ear(part, c, radii, side):
    """A shell standing out of the side of the head, tilted back a little, with a rolled
    rim over its top and back down to a round lobe, and a bowl inside the rim that opens
    towards the face. Its front edge, where the ear piercings go, keeps the plain shell's
    shape."""
    base = len(part.verts)
    sphere(part, (0, 0, 0), (1, 1, 1), seg=18, rings=13)
    for i in range(base, len(part.verts)):
        d = part.verts[i]  # on the unit sphere: x out of the head, y up, z towards the face
        out = d.x * side > 0
        w = d.x * (1.2 if out else 0.6)
        if out:
            # The bowl: centred above the lobe and towards the front, fading out under the rim.
            q = math.hypot((d.y - 0.12) / 0.62, (d.z + 0.05) / 0.66)
            bowl = 1 - smoothstep(0.5, 1.0, q)
            w *= 1 - 0.72 * bowl
            # The rim rolls over a little towards the bowl at the top and back.
            rim = smoothstep(0.75, 0.95, math.hypot(d.y, d.z)) * smoothstep(0.1, -0.4, d.z + 0.3 * d.y)
            w *= 1 + 0.25 * rim * (1 - rim)
        # A fuller top, the back flaring out from the head.
        z = d.z * (1 + 0.12 * d.y) if d.z < 0 else d.z
        w += side * 0.35 * max(0.0, -d.z) * max(0.0, d.y + 0.3)
        v = Vector((w * radii[0], d.y * radii[1], z * radii[2]))
        part.verts[i] = c + Vector((v.x, v.y, v.z - 0.15 * v.y))


def carve_sockets(obj, eyes):
    """Refines the skin round each eye, opens a socket the eyeball shows through and
    wraps the rest of the eye in skin, so that no eyeball stands out of the head."""
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    for reach in (1.5, 1.25):
        near = [e for e in bm.edges if all(
            min((to_game(v.co) - c).length for c, _, _ in eyes) < reach * eyes[0][1] for v in e.verts)]
        bmesh.ops.subdivide_edges(bm, edges=near, cuts=1, use_grid_fill=True)
    bmesh.ops.triangulate(bm, faces=[f for f in bm.faces if len(f.verts) > 4])
    for v in bm.verts:
        g = to_game(v.co)
        for c, re, frame in eyes:
            d = frame.transposed() @ (g - c)  # in the eye's frame
            dist = d.length
            if dist > 1.4 * re:
                continue
            n = d / dist
            m = math.hypot(n.x / EYE_OPENING[0], n.y / EYE_OPENING[1])  # 1 on the socket's rim
            if n.z > 0 and m < 0.8:  # the opening: the skin behind the eyeball
                d = n * min(dist, 0.9 * re)
            elif n.z > 0 and m < 1:  # the lid's edge, rising smoothly to its rim
                t = (m - 0.8) / 0.2
                d = n * (0.9 + 0.23 * t * t * (3 - 2 * t)) * re
            else:  # the lid, fuller at its rim so that the eye's front stays behind it
                rim = max(0.0, 1 - (m - 1) / 0.5) if n.z > 0 else 0.0
                d = n * max(dist, (1.07 + 0.06 * rim) * re)
            v.co = to_blender(c + frame @ d)
    bm.to_mesh(obj.data)
    bm.free()
    obj.data.update()


def build_head(look, face, mats):
    part = Part()
    skull(part, look)
    nose_and_ears(part, look, face)
    head = make_object("HeadSkin", part, [mats["skin"]])
    carve_sockets(head, face.eyes())
    return head


def build_lips(look, face, mats):
    """A small smile: an upper and a fuller lower lip, their corners turned up."""
    s = face.s
    part = Part()
    for y0, half, thick, lift in ((looks.MOUTH_Y + 0.006, 0.05, 0.011, 0.012), (looks.MOUTH_Y - 0.008, 0.042, 0.014, 0.008)):
        pts, rad = [], []
        for k in range(9):
            t = -1 + 2 * k / 8
            x, y = t * half, y0 + lift * t * t
            p, n = face.on_skull(x, y)
            pts.append(p - n * 0.004 * s)
            rad.append(thick * s * (1 - 0.55 * t * t))
        tube(part, pts, rad, seg=10, flat=[0.75] * 9, tip=0.3)
    return make_object("Lips", part, [mats["lips"]])


def build_brows(look, face, skin, mats):
    s = face.s
    surface = Surface([skin])
    part = Part()
    for side in (-1, 1):
        pts, rad = [], []
        for k in range(7):
            t = k / 6
            # Ending short of the temple, where the hair's edge comes down.
            x = side * (0.048 + 0.088 * t)
            y = 0.15 + 0.022 * math.sin(t * math.pi) - 0.016 * t
            hit = surface.front(x * s, y * s, HEAD)
            pts.append(hit[0] + hit[1] * 0.004)
            rad.append((0.013 - 0.007 * t) * s)
        tube(part, pts, rad, seg=8, flat=[0.45] * 7, tip=0.4)
    return make_object("Brows", part, [mats["hair"]])


def eye_texture(look):
    """The eye's front: a big iris darker at its top and rim, the pupil, two glints."""
    import numpy as np
    iris = np.array(look.iris[:3], dtype=np.float32)

    def paint(u, v):
        x, y = u * 2 - 1, v * 2 - 1
        r = np.hypot(x, y)
        out = np.ones(u.shape + (4,), dtype=np.float32)
        out[..., :3] = 0.95
        shade = np.clip(0.75 + 0.35 * (-y + 0.2) * 0.5, 0.55, 1.1) * np.clip(1.25 - 0.6 * r / 0.62, 0.6, 1.1)
        colour = np.clip(iris[None, None, :] * shade[..., None], 0, 1)
        rim = np.clip((r - 0.5) / 0.04, 0, 1)[..., None]  # the dark rim, its edges soft
        colour = colour * (1 - 0.45 * rim)
        inside = np.clip((0.62 - r) / 0.025, 0, 1)[..., None]
        out[..., :3] = out[..., :3] * (1 - inside) + colour * inside
        pupil = np.clip((0.28 - r) / 0.02, 0, 1)[..., None]
        out[..., :3] = out[..., :3] * (1 - pupil) + 0.03 * pupil
        for gx, gy, gr in ((0.2, 0.24, 0.12), (-0.17, -0.2, 0.06)):
            g = np.clip((gr - np.hypot(x - gx, y - gy)) / 0.02, 0, 1)[..., None]
            out[..., :3] = out[..., :3] * (1 - g) + g
        return out
    return common.image_from("Eye", 144, 144, paint)


def lid_direction(psi, phi):
    """A direction in an eye's frame: psi across it from the middle, phi turned about
    its across axis from the top (0) towards the front (90 degrees)."""
    return Vector((math.sin(psi), math.cos(psi) * math.cos(phi), math.cos(psi) * math.sin(phi)))


def build_eyes(look, face, mats):
    """The eyeballs, painted from the front, and the upper lids with their lashes (the
    "Eyes" mesh): its shape key "Blink" turns each lid down over its eye."""
    whites, lids = Part(), Part()
    eyes = face.eyes()
    for c, re, frame in eyes:
        sphere(whites, c, (re, re, re), seg=16, rings=10)
        rl = 1.035 * re
        # The lid is a band about the eye's across axis, from inside the head behind the
        # eye's top (-45 degrees) to its edge in front: its edge arches down at the
        # corners, and the blink turns it on about that same axis.
        seg, rings = 12, 6
        base = len(lids.verts)
        for j in range(rings + 1):
            phi = math.radians(-45 + (LID_EDGE + 45) * j / rings)
            for i in range(seg + 1):
                psi = math.radians(-75 + 150 * i / seg)
                lids.verts.append(c + frame @ (lid_direction(psi, phi) * rl))
        for j in range(rings):
            for i in range(seg):
                a0 = base + j * (seg + 1) + i
                lids.faces.append([a0, a0 + 1, a0 + seg + 2, a0 + seg + 1])
                lids.mats.append(0)
        # The lash line along the lid's edge, flicked out at the outer corner.
        side = 1 if c.x > 0 else -1
        pts, rad = [], []
        for k in range(9):
            t = k / 8
            d = lid_direction(math.radians(-52 + 104 * t), math.radians(LID_EDGE))
            outer = max(0.0, d.x * side)
            # On the lid's very edge, half sunk into it, so that it outlines the lid
            # rather than floating above it.
            pts.append(c + frame @ (d * 1.06 * re) + Vector((0.0, 0.3 * re * outer ** 3, 0)))
            rad.append(0.085 * re * (0.6 + 0.4 * math.sin(t * math.pi)))
        tube(lids, pts, rad, seg=6, flat=[0.5] * 9, mat_of=lambda k: 1, tip=0.3)
    white_obj = make_object("EyeWhites", whites, [mats["eye"]])
    uv = white_obj.data.uv_layers.new(name="UVMap")
    for loop in white_obj.data.loops:
        g = to_game(white_obj.data.vertices[loop.vertex_index].co)
        c, re, frame = min(eyes, key=lambda e: (e[0] - g).length)
        d = frame.transposed() @ (g - c) / re
        uv.data[loop.index].uv = (0.5 + 0.5 * d.x, 0.5 + 0.5 * d.y)
    lid_obj = make_object("Eyes", lids, [mats["skin"], mats["lash"]])
    lid_obj.shape_key_add(name="Basis")
    blink = lid_obj.shape_key_add(name="Blink")
    for k, v in enumerate(lid_obj.data.vertices):
        g = to_game(v.co)
        c, _, frame = min(eyes, key=lambda e: (e[0] - g).length)
        turn = frame @ Matrix.Rotation(math.radians(BLINK), 3, Vector((1, 0, 0))) @ frame.transposed()  # top to front
        blink.data[k].co = to_blender(c + turn @ (g - c))
    return white_obj, lid_obj


def build_hair(look, mats):
    """Metaball volumes for the mass of the cut, thinned to its budget, and swept locks
    for its edges (fringes, tails, a quiff)."""
    r = look.head_radius
    balls, locks = look.hair(r)
    mb = bpy.data.metaballs.new("HairBalls")
    mb.resolution = 0.016
    mb.threshold = 0.6
    obj = common.link(bpy.data.objects.new("HairBalls", mb))
    for p, radius, kind, size, negative in balls:
        e = mb.elements.new()
        e.type = kind
        e.co = to_blender(HEAD + Vector(p) * r)
        e.radius = radius * r / 0.575
        e.stiffness = 2.0
        e.use_negative = negative
        if kind == "ELLIPSOID":
            e.size_x, e.size_y, e.size_z = size[0], size[2], size[1]  # Blender x, y (depth), z (up)
    deps = bpy.context.evaluated_depsgraph_get()
    mesh = bpy.data.meshes.new_from_object(obj.evaluated_get(deps))
    bpy.data.objects.remove(obj)
    hair = common.link(bpy.data.objects.new("Hair", mesh))
    mesh.materials.append(mats["hair"])
    for p in mesh.polygons:
        p.use_smooth = True
    strands = Part()
    for pts, radii in locks:
        tube(strands, [HEAD + Vector(p) * r for p in pts], [x * r for x in radii], seg=10, flat=[0.6] * len(pts), tip=0.8)
    lock_obj = make_object("Locks", strands, [mats["hair"]]) if locks else None
    decimate(hair, look.hair_triangles - (common.triangles(lock_obj) if lock_obj else 0))
    if lock_obj:
        hair = common.join([hair, lock_obj], "Hair")
    return hair


def decimate(obj, budget):
    tris = common.triangles(obj)
    if tris <= budget:
        return
    mod = obj.modifiers.new("Budget", "DECIMATE")
    mod.ratio = budget / tris
    common.apply_modifiers(obj)


def build_beard(look, face, skin, mats):
    """Six tufts over the jaw, each a pad with strands combed down the face; each its
    own rigid mesh centred on its patch, so the clipper can knock each one off."""
    out = []
    s = face.s
    surface = Surface([skin])
    for n, (x, y) in enumerate(looks.BEARD_SPOTS):
        point, normal = surface.front(x * s, y * s, HEAD)
        down = (Vector((0, -1, 0)) - normal * -normal.y).normalized()
        across = normal.cross(down).normalized()
        rnd = random.Random(n)
        part = Part()
        sphere(part, (0, 0, 0), (0.075 * s, 0.06 * s, 0.022 * s), seg=10, rings=6,
               shape=lambda d: Vector((1, 1, 1)) * (1 + 0.04 * math.sin(7 * d.x + 5 * d.y)))
        turn = Vector((0, 0, 1)).rotation_difference(normal).to_matrix()
        part.verts = [turn @ v for v in part.verts]
        for _ in range(12):
            # Strands combed down and out, each curling a little to one side and tapering
            # to a fine point: round sections, so no strand shows flat facets up close.
            a, b = rnd.uniform(-1, 1), rnd.uniform(-0.7, 0.7)
            root = across * (a * 0.06 * s) + down * (b * 0.045 * s) + normal * 0.008 * s
            length = rnd.uniform(0.05, 0.072) * s
            bend = across * rnd.uniform(-0.35, 0.35)
            pts = [root, root + (normal * 0.3 + down + bend * 0.5).normalized() * length * 0.45,
                   root + (normal * 0.08 + down * 1.4 + bend).normalized() * length]
            tube(part, pts, [0.017 * s, 0.011 * s, 0.003 * s], seg=5, cap_start=False, tip=1.6)
        obj = make_object(f"BeardPatch{n}", part, [mats["beard"]])
        obj.location = to_blender(point)
        out.append(obj)
    return out


def build_stubble(look, face, skin, mats):
    """A soft shadow where a man shaves: the skin's faces round the jaw, lifted a little,
    their alpha fading out at the edge so it has no outline of its own."""
    s, r = face.s, look.head_radius
    src = skin.data
    density = {}
    for v in src.vertices:
        g = to_game(v.co) - HEAD
        # Faded out towards the back of the jaw, where the front view's ellipse would wrap.
        towards_back = min(1.0, max(0.0, (g.z - 0.25 * r) / (0.5 * r)))
        density[v.index] = looks.stubble_density(g.x / s, g.y / s) * towards_back
    # Every face that has any stubble, so that the shell's own edge runs through vertices
    # of none: an edge with some would be a hard stair step along the skin's faces.
    part, keep = Part(), {}
    alphas = []
    for p in src.polygons:
        if max(density[i] for i in p.vertices) <= 0:
            continue
        for i in p.vertices:
            if i not in keep:
                v = src.vertices[i]
                keep[i] = len(part.verts)
                part.verts.append(to_game(v.co) + to_game(v.normal) * 0.003)
                alphas.append(density[i])
        part.faces.append([keep[i] for i in reversed(p.vertices)])
        part.mats.append(0)
    obj = make_object("Stubble", part, [mats["stubble"]])
    colour = obj.data.color_attributes.new("Color", "FLOAT_COLOR", "POINT")
    for v in obj.data.vertices:  # make_object welded nothing new: find each vertex's alpha by place
        g = to_game(v.co)
        k = min(range(len(part.verts)), key=lambda i: (part.verts[i] - g).length_squared)
        colour.data[v.index].color = (1, 1, 1, 0.75 * alphas[k])
    obj.data.color_attributes.active_color = colour
    return obj


# ---------------------------------------------------------------- the markers ---

def place_markers(look, face, skin_objs):
    """Spots on the real skin: piercing points, dust, blackheads, strips, beard."""
    surface = Surface(skin_objs)
    s, k = face.s, look.head_radius / 0.26

    def on_skin(start, direction, lift):
        hit = surface.hit(start, direction)
        if hit is None:
            raise RuntimeError(f"no skin under {start}")
        return hit[0] - direction.normalized() * lift

    def front(x, y, lift=0.006):
        return on_skin(HEAD + Vector((x * s, y * s, 2.0)), Vector((0, 0, -1)), lift)

    for group, pts in looks.PIN_POINTS.items():
        for i, (kind, a, b, lift) in enumerate(pts):
            if kind == "side":  # ears: a ray from beside the head
                side = 1 if group == "RightEar" else -1
                p = on_skin(HEAD + Vector((side * 2.0, a * k, b * k)), Vector((-side, 0, 0)), lift)
            else:
                p = front(a, b, lift)
            common.empty(f"Pin_{group}_{i}", location=to_blender(p))
    for prefix, spots in (("Dust", looks.DUST_SPOTS), ("BlackHead", looks.BLACKHEAD_SPOTS),
                          ("Strip", looks.STRIP_SPOTS), ("Beard", looks.BEARD_SPOTS)):
        for i, spot in enumerate(spots):
            lift = spot[2] if len(spot) > 2 else 0.006
            common.empty(f"{prefix}_{i}", location=to_blender(front(spot[0], spot[1], lift)))


# ------------------------------------------------------------------ one model ---

def materials(look):
    m = common.material
    return {
        "skin": m("Skin", look.skin, roughness=0.6),
        "lips": m("Lips", look.lips, roughness=0.5),
        "hair": m("Hair", look.hair_color, roughness=0.5),
        "beard": m("Beard", look.hair_color, roughness=0.75),
        "lash": m("Lash", tuple(c * 0.35 for c in look.hair_color), roughness=0.6),
        "stubble": m("Stubble", tuple(0.45 * k + 0.55 * h for k, h in zip(look.skin, look.hair_color)), roughness=0.9,
                     alpha=1.0),
        "eye": m("Eye", (1, 1, 1), roughness=0.25, image=eye_texture(look)),
        "shirt": m("Shirt", look.shirt, roughness=0.8),
        "pants": m("Pants", look.pants, roughness=0.85),
        "shoes": m("Shoes", look.shoes, roughness=0.5),
    }


def hang_on_head_bone(arm, parts):
    """The head's rigid parts ride on the head bone (the exporter drops the children of
    an empty that hangs on a bone, so they hang on the bone themselves)."""
    for part in parts:
        world = part.matrix_world.copy()
        part.parent = arm
        part.parent_type = "BONE"
        part.parent_bone = "Head"
        bpy.context.view_layer.update()
        part.matrix_world = world


def build_customer(index, out_dir):
    common.reset()
    look = looks.CUSTOMERS[index]
    mats = materials(look)
    face = Face(look)
    head = build_head(look, face, mats)
    lips = build_lips(look, face, mats)
    brows = build_brows(look, face, head, mats)
    whites, lids = build_eyes(look, face, mats)
    hair = build_hair(look, mats)
    place_markers(look, face, [head, lips])
    beard = build_beard(look, face, head, mats) if look.beard else []
    stubble = [build_stubble(look, face, head, mats)] if look.stubble else []

    arm = rig.build_armature(look)
    rig.build_body(look, mats, arm)
    centre = common.empty("HeadCentre")
    centre.parent = arm
    centre.parent_type = "BONE"
    centre.parent_bone = "Head"
    bpy.context.view_layer.update()
    centre.matrix_world = Matrix.Translation(to_blender(HEAD))
    bpy.context.view_layer.update()
    hang_on_head_bone(arm, [head, lips, brows, whites, lids, hair] + beard + stubble)
    rig.build_clips(look, arm)

    if os.environ.get("CUSTOMER_PREVIEW"):
        import _preview as preview
        base = os.environ["CUSTOMER_PREVIEW"]
        preview.render(f"{base}/c{index}_rest.png")
        preview.render(f"{base}/c{index}_face.png", views=((0, 0.75), (35, 0.75), (90, 0.75)), target_y=HEAD_HEIGHT)
        lids.data.shape_keys.key_blocks["Blink"].value = 1.0
        preview.render(f"{base}/c{index}_blink.png", views=((0, 0.75), (35, 0.75)), target_y=HEAD_HEIGHT)
        lids.data.shape_keys.key_blocks["Blink"].value = 0.0
        for clip, frame in (("Walk", 4), ("Sit", 10), ("Stand", 15), ("Female" if look.female else "Male", 40)):
            preview.render(f"{base}/c{index}_{clip}.png", frame=frame, action=clip, views=((30, 2.2), (150, 2.2)),
                           target_y=1.5)
    report = {o.name: common.triangles(o) for o in bpy.data.objects if o.type == "MESH"}
    total = sum(report.values())
    for name in sorted(report):
        print("  %-28s %6d triangles" % (name, report[name]))
    if total > TRIANGLE_BUDGET:
        sys.exit(f"customer{index} ({look.name}): {total} triangles, over its budget of {TRIANGLE_BUDGET}")
    path = os.path.join(out_dir, f"customer{index}.glb")
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_apply=False, export_yup=True,
        export_animations=True, export_nla_strips=True, export_force_sampling=True,
        export_frame_range=False, export_skins=True, export_morph=True, export_morph_normal=True,
        export_colors=True, export_extras=False, export_cameras=False, export_lights=False,
        export_def_bones=False, export_current_frame=False, export_optimize_animation_size=True,
        export_frame_step=1)
    print("customers/customer%d: %d triangles, %d bytes" % (index, total, os.path.getsize(path)))
    return path


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else os.path.join(common.ASSETS, "customers")
    indices = [int(a) for a in argv[1:]] or list(range(len(looks.CUSTOMERS)))
    os.makedirs(out_dir, exist_ok=True)
    for i in indices:
        build_customer(i, out_dir)


if __name__ == "__main__":
    main()
