# Mesh building in the game's model space for the customers (left-handed, y up, face
# on +z, the customer's right on +x): parts collect vertices and faces with a material
# index per face, and become Blender objects through common.E's axis change.
import math
import os
import sys

import bmesh
import bpy
from mathutils import Vector
from mathutils.bvhtree import BVHTree

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import common  # noqa: E402


def to_blender(p):
    """A game-space point as a Blender vector."""
    return Vector(common.E(p[0], p[1], p[2]))


def to_game(p):
    """A Blender point back in game space (the inverse of common.E)."""
    return Vector((-p[0], p[2], -p[1]))


class Part:
    """Vertices and faces in game space, with a material index per face."""

    def __init__(self):
        self.verts = []
        self.faces = []
        self.mats = []

    def add(self, verts, faces, mat=0):
        base = len(self.verts)
        self.verts.extend(Vector(v) for v in verts)
        for f in faces:
            self.faces.append([base + i for i in f])
            self.mats.append(mat)
        return base


def sphere(part, centre, radii, seg=16, rings=10, mat=0, shape=None):
    """A UV sphere; shape(unit_direction) -> per-axis scale, for deformations. The poles
    are rings of one point each, welded by make_object."""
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
    return part.add(verts, faces, mat)


def frames(points):
    """A smooth frame (tangent, a, b) at each point of a polyline."""
    pts = [Vector(p) for p in points]
    out = []
    ref = Vector((1, 0, 0))
    for k in range(len(pts)):
        if k == 0:
            t = pts[1] - pts[0]
        elif k == len(pts) - 1:
            t = pts[-1] - pts[-2]
        else:
            t = (pts[k + 1] - pts[k]).normalized() + (pts[k] - pts[k - 1]).normalized()
        t.normalize()
        a = ref - t * ref.dot(t)
        if a.length < 1e-4:
            a = Vector((0, 0, 1)) - t * t.z
        a.normalize()
        ref = a  # carried along, so the sections do not twist
        out.append((t, a, t.cross(a)))
    return pts, out


def tube(part, points, radii, seg=12, mat_of=None, cap_start=True, cap_end=True, flat=None, tip=0.6):
    """A loft through points with round sections (radius per point); mat_of(k) gives the
    material of the band after point k; flat scales each section's second axis; a cap
    closes an end with a point tip * radius beyond it."""
    n = len(points)
    pts, fr = frames(points)
    verts, faces, mats = [], [], []
    for k in range(n):
        _, a, b = fr[k]
        fy = flat[k] if flat else 1.0
        for i in range(seg):
            u = 2 * math.pi * i / seg
            verts.append(pts[k] + a * (math.cos(u) * radii[k]) + b * (math.sin(u) * radii[k] * fy))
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
    caps = []
    if cap_start:
        caps.append((0, pts[0] - fr[0][0] * radii[0] * tip))
    if cap_end:
        caps.append((n - 1, pts[-1] + fr[-1][0] * radii[-1] * tip))
    for ring, point in caps:
        c = len(part.verts)
        part.verts.append(point)
        for i in range(seg):
            a0, a1 = base + ring * seg + i, base + ring * seg + (i + 1) % seg
            part.faces.append([a0, a1, c] if ring == n - 1 else [a1, a0, c])
            part.mats.append(mat_of(max(ring - 1, 0)) if mat_of else 0)
    return base


def make_object(name, part, materials, smooth=True, parent=None):
    """A Blender object of a part, duplicates welded and normals made outward."""
    mesh = bpy.data.meshes.new(name)
    mesh.from_pydata([to_blender(v) for v in part.verts], [], [list(reversed(f)) for f in part.faces])
    for m in materials:
        mesh.materials.append(m)
    for poly, m in zip(mesh.polygons, part.mats):
        poly.material_index = m
        poly.use_smooth = smooth
    obj = common.link(bpy.data.objects.new(name, mesh), parent)
    bm = bmesh.new()
    bm.from_mesh(mesh)
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-5)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    bm.to_mesh(mesh)
    bm.free()
    mesh.update()
    return obj


class Surface:
    """Ray casts onto a set of objects, in game space."""

    def __init__(self, objs):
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
        self.tree = BVHTree.FromBMesh(bm)
        bm.free()

    def hit(self, start, direction):
        """(point, normal) in game space where a ray first meets the surface, or None."""
        d = to_blender(direction) - to_blender((0, 0, 0))
        loc, normal, _, _ = self.tree.ray_cast(to_blender(start), d)
        if loc is None:
            return None
        return to_game(loc), to_game(normal).normalized()

    def front(self, x, y, origin):
        """The point and normal seen straight from the front at (x, y) about origin."""
        return self.hit(Vector(origin) + Vector((x, y, 2.0)), Vector((0, 0, -1)))
