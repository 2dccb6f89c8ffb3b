# The six salon customers, in the roster's order: body, head, face, hair, a rig with
# its clips, the blink shape and the marker nodes the game places its spots by.
#
#   blender -b --factory-startup --python tools/art/characters/customers.py -- OUT_DIR [INDEX...]
#
# Writes OUT_DIR/customer<i>.glb. Everything is built in the game's model space
# (left-handed, y up, face on +z, the customer's right on +x, origin on the seat) and
# mapped to Blender's axes by ToBlender, so the exporter's conversion and the loader's
# mirror bring it back unchanged.
#
# The rest pose is the seated one: what the game reads from the file before any clip
# has run (head centre at kHeadHeight, the points on the skin) is what it sees seated.
# Only the body is skinned; the head's parts are rigid meshes on the head bone, and the
# "HeadCentre" node on that bone is where the game hangs what follows the face.
import math
import os
import sys

import bmesh
import bpy
from mathutils import Matrix, Quaternion, Vector
from mathutils.bvhtree import BVHTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _looks as looks  # noqa: E402
import _rig as rig  # noqa: E402

HEAD_HEIGHT = 2.3  # head centre above the origin, as in the game's layout
TRIANGLE_BUDGET = 16000  # one customer on screen at a time
ASSETS = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))), "assets")


def ToBlender(p):
    """Game model space (x right, y up, z front) to Blender's (face towards -y)."""
    return Vector((-p[0], -p[2], p[1]))


# ---------------------------------------------------------------- mesh building ---

class Part:
    """Vertices and faces in game space, with a material index per face."""

    def __init__(self):
        self.verts = []
        self.faces = []
        self.mats = []

    def add(self, verts, faces, mat=0):
        base = len(self.verts)
        self.verts.extend(verts)
        for f in faces:
            self.faces.append([base + i for i in f])
            self.mats.append(mat)
        return base


def Sphere(part, centre, radii, seg=16, rings=10, mat=0, shape=None):
    """A UV sphere; shape(unit_direction) -> offset scale, for deformations."""
    verts, faces = [], []
    for j in range(rings + 1):
        v = math.pi * j / rings
        for i in range(seg):
            u = 2 * math.pi * i / seg
            d = Vector((math.sin(v) * math.cos(u), math.cos(v), math.sin(v) * math.sin(u)))
            s = shape(d) if shape else Vector((1, 1, 1))
            verts.append(Vector(centre) + Vector((d.x * radii[0] * s.x, d.y * radii[1] * s.y, d.z * radii[2] * s.z)))
    for j in range(rings):
        for i in range(seg):
            a, b = j * seg + i, j * seg + (i + 1) % seg
            c, d = a + seg, b + seg
            faces.append([a, c, d, b] if j not in (0, rings - 1) else ([a, c, d] if j == 0 else [a, c, b]))
    # Poles: the first and last ring are seg copies of one point; weld them later.
    return part.add(verts, faces, mat)


def Tube(part, points, radii, seg=12, mat_of=None, cap=True, flat=None):
    """A loft through points with circular sections (radii per point); mat_of(k) gives
    the material of the band after point k. flat scales the section's second axis."""
    n = len(points)
    pts = [Vector(p) for p in points]
    verts, faces, mats = [], [], []
    ref = Vector((1, 0, 0))
    for k in range(n):
        if k == 0:
            t = pts[1] - pts[0]
        elif k == n - 1:
            t = pts[-1] - pts[-2]
        else:
            t = (pts[k + 1] - pts[k]).normalized() + (pts[k] - pts[k - 1]).normalized()
        t.normalize()
        a = ref - t * ref.dot(t)
        if a.length < 1e-4:
            a = Vector((0, 0, 1)) - t * t.z
        a.normalize()
        b = t.cross(a)
        r = radii[k]
        for i in range(seg):
            u = 2 * math.pi * i / seg
            fy = flat[k] if flat else 1.0
            verts.append(pts[k] + a * (math.cos(u) * r) + b * (math.sin(u) * r * fy))
    for k in range(n - 1):
        for i in range(seg):
            a0, a1 = k * seg + i, k * seg + (i + 1) % seg
            faces.append([a0, a1, a1 + seg, a0 + seg])
            mats.append(mat_of(k) if mat_of else 0)
    base = len(part.verts)
    part.verts.extend(verts)
    for f, m in zip(faces, mats):
        part.faces.append([base + i for i in f])
        part.mats.append(m)
    if cap:
        for ring, tip in ((0, pts[0] - (pts[1] - pts[0]).normalized() * radii[0] * 0.6),
                          (n - 1, pts[-1] + (pts[-1] - pts[-2]).normalized() * radii[-1] * 0.6)):
            c = len(part.verts)
            part.verts.append(tip)
            for i in range(seg):
                a0, a1 = base + ring * seg + i, base + ring * seg + (i + 1) % seg
                part.faces.append([a0, a1, c] if ring == n - 1 else [a1, a0, c])
                part.mats.append(mat_of(max(ring - 1, 0)) if mat_of else 0)
    return base


def MakeObject(name, part, materials, smooth=True):
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata([ToBlender(v) for v in part.verts], [], [list(reversed(f)) for f in part.faces])
    for m in materials:
        mesh.materials.append(m)
    for poly, m in zip(mesh.polygons, part.mats):
        poly.material_index = m
        poly.use_smooth = smooth
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    bm = bmesh.new()
    bm.from_mesh(mesh)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-5)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(mesh)
    bm.free()
    mesh.update()
    return obj


def Material(name, color, roughness=0.7, metallic=0.0):
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (color[0], color[1], color[2], 1)
    bsdf.inputs["Roughness"].default_value = roughness
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Specular"].default_value = 0.3
    mat.diffuse_color = (color[0], color[1], color[2], 1)
    return mat


def Triangles(obj):
    return sum(len(p.vertices) - 2 for p in obj.data.polygons)


# ------------------------------------------------------------------- the head ---

def HeadShape(look):
    """Deforms a unit sphere into a head: a rounder skull, a narrower jaw, a chin."""
    def shape(d):
        sx = sy = sz = 1.0
        if d.y < 0:  # jaw and chin
            t = min(-d.y / 0.9, 1.0)
            sx -= look.jaw * t * t
            sz -= 0.08 * t
            sy += 0.12 * t
        else:
            sy += 0.05 * d.y
        if d.z < 0:  # the back of the skull
            sz += 0.08 * (-d.z) * max(d.y + 0.3, 0)
        if d.z > 0.3 and abs(d.y) < 0.5:  # cheeks
            sx += 0.03
        return Vector((sx, sy, sz))
    return shape


def BuildHead(look, mats):
    r = look.head_radius
    H = Vector((0, HEAD_HEIGHT, 0))
    skin = Part()
    Sphere(skin, H, (r, r * 1.04, r * 0.97), seg=40, rings=28, shape=HeadShape(look))
    # Nose: a soft wedge on the face's front.
    s = r / 0.26
    Sphere(skin, H + Vector((0, -0.035 * s, r * 0.93)), (0.034 * s, 0.05 * s, 0.045 * s), seg=14, rings=10)
    for side in (-1, 1):  # nostril wings
        Sphere(skin, H + Vector((side * 0.026 * s, -0.07 * s, r * 0.91)), (0.02 * s, 0.018 * s, 0.02 * s), seg=10, rings=6)
    # Ears: a flattened shell each side, tilted back a little.
    for side in (-1, 1):
        c = H + Vector((side * r * 0.99, -0.02 * s, -0.01 * s))
        base = len(skin.verts)
        Sphere(skin, c, (0.03 * s, 0.085 * s, 0.055 * s), seg=14, rings=10)
        for k in range(base, len(skin.verts)):
            v = skin.verts[k] - c
            v.x = v.x * (1.2 if v.x * side > 0 else 0.6)
            skin.verts[k] = c + Vector((v.x, v.y, v.z - 0.15 * v.y))
    head = MakeObject("HeadSkin", skin, [mats["skin"]])

    lips = Part()
    Sphere(lips, H + Vector((0, -0.125 * s, r * 0.89)), (0.055 * s, 0.014 * s, 0.03 * s), seg=16, rings=8)
    Sphere(lips, H + Vector((0, -0.148 * s, r * 0.87)), (0.048 * s, 0.016 * s, 0.03 * s), seg=16, rings=8)
    lips_obj = MakeObject("Lips", lips, [mats["lips"]])

    brows = Part()
    for side in (-1, 1):
        pts, rad = [], []
        for k in range(6):
            t = k / 5
            x = side * (0.055 + 0.085 * t) * s
            y = (0.135 + 0.02 * math.sin(t * math.pi) - 0.015 * t) * s
            pts.append(H + Vector((x, y, 0)) + Vector((0, 0, SurfaceZ(head, x, y) + 0.004)))
            rad.append((0.012 - 0.005 * t) * s)
        Tube(brows, pts, rad, seg=8, flat=[0.45] * 6)
    brows_obj = MakeObject("Brows", brows, [mats["hair"]])
    return head, lips_obj, brows_obj


def SurfaceZ(head_obj, x, y):
    """The front surface's z (head space) at (x, y), by a ray from the front."""
    tree = Bvh([head_obj])
    H = Vector((0, HEAD_HEIGHT, 0))
    hit = tree.ray_cast(ToBlender(H + Vector((x, y, 1.0))), ToBlender(Vector((0, 0, -1))) - ToBlender(Vector((0, 0, 0))))
    if hit[0] is None:
        return 0.0
    return -hit[0].y  # Blender -y is the game's z


_bvh_cache = {}


def Bvh(objs):
    key = tuple(o.name for o in objs)
    if key not in _bvh_cache:
        bm = bmesh.new()
        for o in objs:
            tmp = bmesh.new()
            tmp.from_mesh(o.data)
            tmp.transform(o.matrix_world)
            m = bpy.data.meshes.new("tmp")
            tmp.to_mesh(m)
            bm.from_mesh(m)
            bpy.data.meshes.remove(m)
            tmp.free()
        _bvh_cache[key] = BVHTree.FromBMesh(bm)
        bm.free()
    return _bvh_cache[key]


def EyeCentres(look, head):
    s = look.head_radius / 0.26
    out = []
    for side in (-1, 1):
        x, y = side * 0.1 * s, 0.045 * s
        z = SurfaceZ(head, x, y)
        out.append(Vector((0, HEAD_HEIGHT, 0)) + Vector((x, y, z - 0.035 * s)))
    return out


def BuildEyes(look, head, mats):
    s = look.head_radius / 0.26
    re = 0.058 * s
    whites, irises, lids = Part(), Part(), Part()
    for c in EyeCentres(look, head):
        Sphere(whites, c, (re, re, re), seg=16, rings=12)
        front = c + Vector((0, 0, re * 0.93))
        Sphere(irises, front, (re * 0.55, re * 0.6, re * 0.16), seg=14, rings=8, mat=0)
        Sphere(irises, front + Vector((0, 0, re * 0.07)), (re * 0.3, re * 0.33, re * 0.1), seg=12, rings=6, mat=1)
        Sphere(irises, front + Vector((re * 0.18, re * 0.22, re * 0.15)), (re * 0.12, re * 0.12, re * 0.05), seg=8, rings=5, mat=2)
        # Upper lid: a shell over the eye's top; the blink turns it down over the eye.
        rl = re * 1.1
        seg, rings = 16, 6
        base = len(lids.verts)
        for j in range(rings + 1):
            # polar angle from straight up (0) towards the front (90 = looking forward)
            p = math.radians(10 + 55 * j / rings)
            for i in range(seg + 1):
                u = math.pi * i / seg  # across the eye, x from +rl to -rl
                d = Vector((math.cos(u) * math.sin(p), math.cos(p), math.sin(u) * math.sin(p)))
                lids.verts.append(c + d * rl)
        for j in range(rings):
            for i in range(seg):
                a0 = base + j * (seg + 1) + i
                lids.faces.append([a0, a0 + 1, a0 + seg + 2, a0 + seg + 1])
                lids.mats.append(0)
    white_obj = MakeObject("EyeWhites", whites, [mats["eye"]])
    iris_obj = MakeObject("Irises", irises, [mats["iris"], mats["pupil"], mats["glint"]])
    lid_obj = MakeObject("Eyes", lids, [mats["skin"]], smooth=True)
    # Blink: each lid turns down about its eye's horizontal axis until it covers the eye.
    lid_obj.shape_key_add(name="Basis")
    blink = lid_obj.shape_key_add(name="Blink")
    centres = EyeCentres(look, head)
    for k, v in enumerate(lid_obj.data.vertices):
        g = Vector((-v.co.x, v.co.z, -v.co.y))  # back to game space
        c = min(centres, key=lambda e: (e - g).length)
        rot = Matrix.Rotation(math.radians(-62), 3, Vector((1, 0, 0)))  # about +x: top towards front
        blink.data[k].co = ToBlender(c + rot @ (g - c))
    return white_obj, iris_obj, lid_obj


def BuildHair(look, mats, head):
    """Metaball hair, turned into a mesh and thinned to its budget."""
    r = look.head_radius
    H = Vector((0, HEAD_HEIGHT, 0))
    mb = bpy.data.metaballs.new("HairBalls")
    mb.resolution = 0.028
    mb.threshold = 0.6
    obj = bpy.data.objects.new("HairBalls", mb)
    bpy.context.collection.objects.link(obj)

    def ball(p, radius, kind="BALL", size=(1, 1, 1), negative=False, stiff=2.0):
        e = mb.elements.new()
        e.type = kind
        e.co = ToBlender(H + Vector(p) * r)
        e.radius = radius * r / 0.575
        e.stiffness = stiff
        e.use_negative = negative
        if kind == "ELLIPSOID":
            e.size_x, e.size_y, e.size_z = size[0], size[2], size[1]  # Blender x, y(depth), z(up)
        return e

    for p, rad, kind, size, neg in look.hair(r):
        ball(p, rad, kind, size, neg)
    deps = bpy.context.evaluated_depsgraph_get()
    mesh = bpy.data.meshes.new_from_object(obj.evaluated_get(deps))
    bpy.data.objects.remove(obj)
    hair = bpy.data.objects.new("Hair", mesh)
    bpy.context.collection.objects.link(hair)
    mesh.materials.append(mats["hair"])
    for p in mesh.polygons:
        p.use_smooth = True
    Decimate(hair, look.hair_triangles)
    return hair


def Decimate(obj, budget):
    tris = Triangles(obj)
    if tris <= budget:
        return
    mod = obj.modifiers.new("Budget", "DECIMATE")
    mod.ratio = budget / tris
    with bpy.context.temp_override(object=obj, active_object=obj):
        bpy.ops.object.modifier_apply(modifier=mod.name)


def BuildBeard(look, head, mats):
    """Six tufts over the jaw; each its own rigid mesh, centred on its patch, so the
    clipper can knock each one off."""
    out = []
    s = look.head_radius / 0.26
    for n, (x, y) in enumerate(looks.BEARD_SPOTS):
        x, y = x * s, y * s
        part = Part()
        z = SurfaceZ(head, x, y)
        c = Vector((x, y, z))
        Sphere(part, (0, 0, 0), (0.1 * s, 0.08 * s, 0.04 * s), seg=12, rings=8,
               shape=lambda d: Vector((1, 1, 1)) * (1 + 0.12 * math.sin(7 * d.x + 5 * d.y)))
        # The tuft leans along the face: turn its flat side to the surface normal.
        normal = SurfaceNormal(head, x, y)
        rot = Vector((0, 0, 1)).rotation_difference(normal).to_matrix()
        part.verts = [rot @ v for v in part.verts]
        obj = MakeObject(f"BeardPatch{n}", part, [mats["beard"]])
        obj.location = ToBlender(Vector((0, HEAD_HEIGHT, 0)) + c)
        out.append(obj)
    return out


def SurfaceNormal(head_obj, x, y):
    tree = Bvh([head_obj])
    H = Vector((0, HEAD_HEIGHT, 0))
    hit = tree.ray_cast(ToBlender(H + Vector((x, y, 1.0))), Vector((0, 1, 0)))
    if hit[0] is None:
        return Vector((0, 0, 1))
    n = hit[1]
    return Vector((-n.x, n.z, -n.y)).normalized()


# ---------------------------------------------------------------- the markers ---

def Marker(name, game_pos, parent=None):
    e = bpy.data.objects.new(name, None)
    e.location = ToBlender(game_pos)
    bpy.context.collection.objects.link(e)
    return e


def PlaceMarkers(look, head, skin_objs):
    """Spots on the real skin: piercing points, dust, blackheads, strips, beard."""
    tree = Bvh(skin_objs)
    s = look.head_radius / 0.26
    H = Vector((0, HEAD_HEIGHT, 0))

    def on_skin(start, direction, lift):
        hit = tree.ray_cast(ToBlender(start), ToBlender(direction) - ToBlender(Vector((0, 0, 0))))
        if hit[0] is None:
            raise RuntimeError(f"no skin under {start}")
        g = Vector((-hit[0].x, hit[0].z, -hit[0].y))
        return g - direction.normalized() * lift

    def front(x, y, lift=0.006):
        return on_skin(H + Vector((x * s, y * s, 1.0)), Vector((0, 0, -1)), lift)

    for group, pts in looks.PIN_POINTS.items():
        for i, (kind, a, b, lift) in enumerate(pts):
            if kind == "side":  # ears: a ray from beside the head, a = y, b = z
                side = 1 if group == "RightEar" else -1
                p = on_skin(H + Vector((side * 1.0, a * s, b * s)), Vector((-side, 0, 0)), lift)
            else:
                p = front(a, b, lift)
            Marker(f"Pin_{group}_{i}", p)
    for prefix, spots in (("Dust", looks.DUST_SPOTS), ("BlackHead", looks.BLACKHEAD_SPOTS),
                          ("Strip", looks.STRIP_SPOTS), ("Beard", looks.BEARD_SPOTS)):
        for i, spot in enumerate(spots):
            x, y = spot[0], spot[1]
            lift = spot[2] if len(spot) > 2 else 0.006
            Marker(f"{prefix}_{i}", front(x, y, lift))


# ------------------------------------------------------------------ one model ---

def BuildCustomer(index, out_dir):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    _bvh_cache.clear()
    look = looks.CUSTOMERS[index]
    mats = {
        "skin": Material("Skin", look.skin, 0.6),
        "lips": Material("Lips", look.lips, 0.5),
        "hair": Material("Hair", look.hair_color, 0.5),
        "beard": Material("Beard", look.hair_color, 0.7),
        "eye": Material("EyeWhite", (0.92, 0.92, 0.9), 0.3),
        "iris": Material("Iris", look.iris, 0.3),
        "pupil": Material("Pupil", (0.01, 0.01, 0.012), 0.2),
        "glint": Material("Glint", (1, 1, 1), 0.1),
        "shirt": Material("Shirt", look.shirt, 0.8),
        "pants": Material("Pants", look.pants, 0.85),
        "shoes": Material("Shoes", look.shoes, 0.5),
    }
    head, lips, brows = BuildHead(look, mats)
    whites, irises, lids = BuildEyes(look, head, mats)
    hair = BuildHair(look, mats, head)
    PlaceMarkers(look, head, [head, lips])
    beard = BuildBeard(look, head, mats) if look.beard else []
    stubble = BuildStubble(look, head, mats) if look.stubble else None

    arm = rig.BuildArmature(look)
    body = rig.BuildBody(look, mats, arm)
    centre = bpy.data.objects.new("HeadCentre", None)
    bpy.context.collection.objects.link(centre)
    centre.parent = arm
    centre.parent_type = "BONE"
    centre.parent_bone = "Head"
    bpy.context.view_layer.update()
    centre.matrix_world = Matrix.Translation(ToBlender(Vector((0, HEAD_HEIGHT, 0))))
    bpy.context.view_layer.update()
    # The head's rigid parts ride on the head bone (the exporter drops the children of
    # an empty that hangs on a bone, so they hang on the bone themselves).
    for part in [head, lips, brows, whites, irises, lids, hair] + beard + ([stubble] if stubble else []):
        world = part.matrix_world.copy()
        part.parent = arm
        part.parent_type = "BONE"
        part.parent_bone = "Head"
        bpy.context.view_layer.update()
        part.matrix_world = world
    rig.BuildClips(look, arm)

    if os.environ.get("CUSTOMER_PREVIEW"):
        import _preview as preview
        base = os.environ["CUSTOMER_PREVIEW"]
        preview.Render(f"{base}/c{index}_rest.png")
        preview.Render(f"{base}/c{index}_face.png", views=((0, 0.28), (90, 0.28), (30, 0.28)), target_y=2.3)
        for clip, frame in (("Walk", 4), ("Sit", 10), ("Stand", 15), ("Female" if look.female else "Male", 40)):
            preview.Render(f"{base}/c{index}_{clip}.png", frame=frame, action=clip, views=((30, 1.7),))
    report = {o.name: Triangles(o) for o in bpy.data.objects if o.type == "MESH"}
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
        export_colors=False, export_extras=False, export_cameras=False, export_lights=False,
        export_def_bones=False, export_current_frame=False, export_optimize_animation_size=True,
        export_frame_step=1)
    print("customers/customer%d: %d triangles, %d bytes" % (index, total, os.path.getsize(path)))
    return path


def BuildStubble(look, head, mats):
    """A faint shadow where a man shaves: a thin shell over the jaw."""
    s = look.head_radius / 0.26
    part = Part()
    src = head.data
    keep = {}
    for v in src.vertices:
        g = Vector((-v.co.x, v.co.z, -v.co.y)) - Vector((0, HEAD_HEIGHT, 0))
        if g.z > 0.02 and -0.24 * s < g.y < -0.06 * s and abs(g.x) < 0.2 * s and not (-0.18 * s < g.y < -0.1 * s and abs(g.x) < 0.07 * s):
            n = Vector((-v.normal.x, v.normal.z, -v.normal.y))
            keep[v.index] = len(part.verts)
            part.verts.append(g + Vector((0, HEAD_HEIGHT, 0)) + n * 0.0025)
    for p in src.polygons:
        if all(i in keep for i in p.vertices):
            part.faces.append([keep[i] for i in reversed(p.vertices)])
            part.mats.append(0)
    return MakeObject("Stubble", part, [mats["stubble"] if "stubble" in mats else Material("Stubble", tuple(c * 0.86 for c in look.skin), 0.9)])


def Main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else os.path.join(ASSETS, "customers")
    indices = [int(a) for a in argv[1:]] or list(range(len(looks.CUSTOMERS)))
    os.makedirs(out_dir, exist_ok=True)
    for i in indices:
        BuildCustomer(i, out_dir)


if __name__ == "__main__":
    Main()
