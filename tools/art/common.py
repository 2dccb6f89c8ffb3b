"""Helpers shared by the model scripts (Blender's Python, batch mode).

Every script builds one scene from nothing and writes one .glb under assets/. Units are
metres; Blender's -Y is a model's front (it becomes +z in the game). Keep shapes cheap:
each part states a triangle budget, and export() prints what every object costs.
"""
import math
import os
import sys

import bpy
import bmesh

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, "assets")


def reset():
    """An empty scene, with fixed settings so that runs repeat."""
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.unit_settings.system = 'METRIC'


def linear(srgb):
    """A colour picked in sRGB (as a painter sees it) in linear RGB, as glTF stores it."""
    def one(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return tuple(one(c) for c in srgb[:3]) + (srgb[3] if len(srgb) > 3 else 1.0,)


def material(name, color, metallic=0.0, roughness=0.6, emissive=None, alpha=None, image=None, double_sided=False):
    """A metallic-roughness material. color is sRGB; image (a bpy image) multiplies it."""
    m = bpy.data.materials.get(name)
    if m:
        return m
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = linear(color)
    bsdf.inputs["Metallic"].default_value = metallic
    bsdf.inputs["Roughness"].default_value = roughness
    if emissive:
        bsdf.inputs["Emission"].default_value = linear(emissive)
        bsdf.inputs["Emission Strength"].default_value = 1.0
    if alpha is not None:
        bsdf.inputs["Alpha"].default_value = alpha
        m.blend_method = 'BLEND'
    m.use_backface_culling = not double_sided
    if image is not None:
        tex = m.node_tree.nodes.new("ShaderNodeTexImage")
        tex.image = image
        tex.interpolation = 'Linear'
        if tuple(color[:3]) != (1.0, 1.0, 1.0):
            mix = m.node_tree.nodes.new("ShaderNodeMixRGB")
            mix.blend_type = 'MULTIPLY'
            mix.inputs["Fac"].default_value = 1.0
            mix.inputs["Color2"].default_value = linear(color)
            m.node_tree.links.new(tex.outputs["Color"], mix.inputs["Color1"])
            m.node_tree.links.new(mix.outputs["Color"], bsdf.inputs["Base Color"])
        else:
            m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    return m


def painted_image(name, width, height, paint):
    """An image painted by paint(x, y) -> (r, g, b, a) in sRGB 0..1, x right, y up from the
    bottom; packed into the file so that the export embeds it as PNG."""
    img = bpy.data.images.new(name, width, height, alpha=True)
    px = [0.0] * (width * height * 4)
    for y in range(height):
        for x in range(width):
            r, g, b, a = paint(x, y)
            i = (y * width + x) * 4
            px[i:i + 4] = (r, g, b, a)
    img.pixels = px
    img.file_format = 'PNG'
    img.pack()
    return img


def link(obj, parent=None):
    """Puts obj in the scene under parent (keeping its local transform)."""
    if obj.name not in bpy.context.scene.collection.objects:
        bpy.context.scene.collection.objects.link(obj)
    if parent is not None:
        obj.parent = parent
    return obj


def empty(name, parent=None, location=(0, 0, 0)):
    e = bpy.data.objects.new(name, None)
    e.location = location
    return link(e, parent)


def mesh_object(name, bm, mat=None, parent=None, location=(0, 0, 0), rotation=(0, 0, 0), smooth=True):
    """An object from a bmesh, with one material."""
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    for p in me.polygons:
        p.use_smooth = smooth
    if smooth:
        me.use_auto_smooth = True
        me.auto_smooth_angle = math.radians(40)
    if mat is not None:
        me.materials.append(mat)
    obj = bpy.data.objects.new(name, me)
    obj.location = location
    obj.rotation_euler = rotation
    return link(obj, parent)


def apply_modifiers(obj):
    """Bakes obj's modifiers into its mesh (needed before shape keys are made)."""
    bpy.context.view_layer.objects.active = obj
    for m in list(obj.modifiers):
        bpy.ops.object.modifier_apply(modifier=m.name)


def triangles(obj):
    if obj.type != 'MESH':
        return 0
    return sum(len(p.vertices) - 2 for p in obj.data.polygons)


def export(relative, budget=None):
    """Writes every object of the scene to assets/<relative>.glb; with budget, fails when the
    model has more triangles."""
    path = os.path.join(ASSETS, relative + ".glb")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    total = sum(triangles(o) for o in bpy.context.scene.objects)
    for o in sorted(bpy.context.scene.objects, key=lambda o: o.name):
        if o.type == 'MESH':
            print("  %-28s %6d triangles" % (o.name, triangles(o)))
    if budget is not None and total > budget:
        sys.exit("%s: %d triangles, over its budget of %d" % (relative, total, budget))
    bpy.ops.export_scene.gltf(
        filepath=path, export_format='GLB', export_apply=True, export_yup=True,
        export_texcoords=True, export_normals=True, export_colors=True, export_materials='EXPORT',
        export_morph=True, export_morph_normal=False, export_extras=False, export_cameras=False,
        export_lights=False, export_animations=False)
    print("%s: %d triangles, %d bytes" % (relative, total, os.path.getsize(path)))
    return path


# Shape makers: bmesh solids in metres, centred on their base or origin as stated.

def bm_box(size, bevel=0.0, segments=2):
    bm = bmesh.new()
    bm.loops.layers.uv.new("UVMap")
    bmesh.ops.create_cube(bm, size=1.0, calc_uvs=True)
    bmesh.ops.scale(bm, vec=size, verts=bm.verts)
    if bevel > 0:
        bmesh.ops.bevel(bm, geom=bm.verts[:] + bm.edges[:], offset=bevel, segments=segments, affect='EDGES',
                        profile=0.5)
    return bm


def bm_cylinder(radius, depth, segments=24, radius2=None):
    """Along z, centred on the origin; radius2 gives a cone's top."""
    bm = bmesh.new()
    bm.loops.layers.uv.new("UVMap")
    bmesh.ops.create_cone(bm, cap_ends=True, cap_tris=False, segments=segments, radius1=radius, calc_uvs=True,
                          radius2=radius if radius2 is None else radius2, depth=depth)
    return bm


def bm_sphere(radius, u=16, v=10):
    bm = bmesh.new()
    bm.loops.layers.uv.new("UVMap")
    bmesh.ops.create_uvsphere(bm, u_segments=u, v_segments=v, radius=radius, calc_uvs=True)
    return bm


def bm_torus(major, minor, major_segments=24, minor_segments=10):
    """Around z, in the xy plane."""
    bm = bmesh.new()
    verts = []
    for i in range(major_segments):
        a = 2 * math.pi * i / major_segments
        ring = []
        for j in range(minor_segments):
            b = 2 * math.pi * j / minor_segments
            r = major + minor * math.cos(b)
            ring.append(bm.verts.new((r * math.cos(a), r * math.sin(a), minor * math.sin(b))))
        verts.append(ring)
    for i in range(major_segments):
        for j in range(minor_segments):
            a, b = verts[i][j], verts[(i + 1) % major_segments][j]
            c, d = verts[(i + 1) % major_segments][(j + 1) % minor_segments], verts[i][(j + 1) % minor_segments]
            bm.faces.new((a, b, c, d))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def bm_lathe(profile, segments=24):
    """A solid of revolution about z from (radius, height) points, bottom to top; ends on the
    axis are closed by the profile itself (start or end with radius 0)."""
    bm = bmesh.new()
    rings = []
    for r, h in profile:
        ring = []
        for i in range(segments):
            a = 2 * math.pi * i / segments
            ring.append(bm.verts.new((r * math.cos(a), r * math.sin(a), h)))
        rings.append(ring)
    for k in range(len(rings) - 1):
        for i in range(segments):
            quad = (rings[k][i], rings[k][(i + 1) % segments], rings[k + 1][(i + 1) % segments], rings[k + 1][i])
            if len(set(v.co.to_tuple(6) for v in quad)) >= 3:
                try:
                    bm.faces.new(quad)
                except ValueError:
                    pass
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-6)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def bm_gem(radius, height, facets=8):
    """A brilliant-cut stone: table up (+z), pointed pavilion down, centred on its girdle."""
    bm = bmesh.new()

    def ring(r, z, turn):
        return [bm.verts.new((r * math.cos(2 * math.pi * (i + turn) / facets),
                              r * math.sin(2 * math.pi * (i + turn) / facets), z)) for i in range(facets)]
    crown = ring(radius * 0.6, height * 0.3, 0.5)
    girdle = ring(radius, 0.0, 0.0)
    tip = bm.verts.new((0, 0, -height * 0.7))
    bm.faces.new(crown)
    for i in range(facets):
        j = (i + 1) % facets
        bm.faces.new((girdle[i], girdle[j], crown[i]))
        bm.faces.new((girdle[j], crown[j], crown[i]))
        bm.faces.new((girdle[j], girdle[i], tip))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def out_path_arg():
    """The output name after '--' on Blender's command line, if given."""
    argv = sys.argv
    return argv[argv.index("--") + 1] if "--" in argv else None
