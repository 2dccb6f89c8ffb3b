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
    m.diffuse_color = linear(color)
    m.metallic = metallic
    m.roughness = roughness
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


def metal(name, srgb, roughness=0.22):
    """Polished metal: jewellery settings and the tools' steel."""
    return material(name, srgb, metallic=1.0, roughness=roughness)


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


# With ART_LINEUP=FILE.png, scripts that make several models build them side by side in
# one scene and render it to FILE instead of writing them (see lineup()).
LINEUP = os.environ.get("ART_LINEUP")


def export(relative, budget=None):
    """Writes every object of the scene to assets/<relative>.glb; with budget, fails when the
    model has more triangles."""
    if LINEUP:
        return None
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


# The game's frame: x right (seen from the camera), y up, z away from the camera. A model
# made in game coordinates goes through these on its way into Blender.
def E(x, y, z):
    """A point in game coordinates, as Blender's."""
    return (-x, -z, y)


def ES(sx, sy, sz):
    """A size in game axes, as Blender's."""
    return (sx, sz, sy)


def image_from(name, width, height, paint):
    """An image painted by paint(u, v) with numpy arrays u, v in 0..1 (v up from the
    bottom), returning an (h, w, 4) sRGB array; packed for the export."""
    import numpy as np
    v, u = np.mgrid[0:height, 0:width].astype(np.float32)
    rgba = paint((u + 0.5) / width, (v + 0.5) / height)
    img = bpy.data.images.new(name, width, height, alpha=True)
    img.pixels.foreach_set(np.clip(rgba, 0, 1).astype(np.float32).ravel())
    img.file_format = 'PNG'
    img.pack()
    return img


def shape(name, bm, mat, parent=None, at=(0, 0, 0), smooth=True):
    """A mesh object placed at a game-coordinate point (bm made in Blender axes)."""
    return mesh_object(name, bm, mat, parent=parent, location=E(*at), smooth=smooth)


def box(name, size, mat, parent=None, at=(0, 0, 0), bevel=0.0):
    """A box of game size (sx, sy, sz) centred at a game point."""
    return shape(name, bm_box(ES(*size), bevel=bevel), mat, parent, at, smooth=bevel > 0)


def join(objects, name):
    """Merges mesh objects into the first (their materials kept as separate primitives)."""
    bpy.ops.object.select_all(action='DESELECT')
    for o in objects:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objects[0]
    bpy.ops.object.join()
    objects[0].name = name
    objects[0].data.name = name
    return objects[0]


def rounded_rect(w, h, r, steps=6):
    """Outline (x, y) of a w x h rectangle centred on the origin with corners of radius r,
    counter-clockwise."""
    pts = []
    corners = [(w / 2 - r, h / 2 - r, 0), (-w / 2 + r, h / 2 - r, 90), (-w / 2 + r, -h / 2 + r, 180),
               (w / 2 - r, -h / 2 + r, 270)]
    for cx, cy, a0 in corners:
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def bm_panel(outline, z0, z1, inner=None):
    """A flat solid in a wall: the outline (game x, y) extruded from game z0 to z1; with
    inner (same point count), a frame between the two outlines."""
    bm = bmesh.new()

    def ring(pts, z):
        return [bm.verts.new(E(x, y, z)) for x, y in pts]
    n = len(outline)
    if inner is None:
        front, back = ring(outline, z0), ring(outline, z1)
        bm.faces.new(front)
        bm.faces.new(list(reversed(back)))
        for i in range(n):
            j = (i + 1) % n
            bm.faces.new((front[i], front[j], back[j], back[i]))
    else:
        of, ob, inf, inb = ring(outline, z0), ring(outline, z1), ring(inner, z0), ring(inner, z1)
        for i in range(n):
            j = (i + 1) % n
            bm.faces.new((of[i], of[j], inf[j], inf[i]))
            bm.faces.new((of[i], of[j], ob[j], ob[i]))
            bm.faces.new((inf[i], inf[j], inb[j], inb[i]))
            bm.faces.new((ob[i], ob[j], inb[j], inb[i]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    return bm


def planar_uv(obj, axes=(0, 1), scale=(1.0, 1.0), offset=(0.0, 0.0)):
    """Texture coordinates projected from the object's local Blender axes (0 x, 1 y, 2 z):
    uv = coordinate / scale + offset, so a texture lies flat across faces."""
    me = obj.data
    if not me.uv_layers:
        me.uv_layers.new(name="UVMap")
    uv = me.uv_layers.active.data
    for loop in me.loops:
        co = me.vertices[loop.vertex_index].co
        uv[loop.index].uv = (co[axes[0]] / scale[0] + offset[0], co[axes[1]] / scale[1] + offset[1])


def preview(name, eye=(-1.3, 2.9, -6.8), target=(-1.9, 2.4, 0.0), size=(540, 960), lens_fov=60):
    """With ART_PREVIEW=DIR set, renders the scene with Eevee from a game-coordinate eye
    (the salon's main camera by default) to DIR/name.png, to look at before the game has it."""
    out = os.environ.get("ART_PREVIEW")
    if not out:
        return
    import mathutils
    scene = bpy.context.scene
    cam_data = bpy.data.cameras.new("PreviewCamera")
    cam_data.sensor_fit = 'VERTICAL'
    cam_data.angle = math.radians(lens_fov)
    cam = bpy.data.objects.new("PreviewCamera", cam_data)
    scene.collection.objects.link(cam)
    cam.location = E(*eye)
    direction = mathutils.Vector(E(*target)) - mathutils.Vector(E(*eye))
    cam.rotation_euler = direction.to_track_quat('-Z', 'Y').to_euler()
    scene.camera = cam
    sun_data = bpy.data.lights.new("PreviewSun", 'SUN')
    sun_data.energy = 3.0
    sun = bpy.data.objects.new("PreviewSun", sun_data)
    sun.rotation_euler = (math.radians(50), math.radians(10), math.radians(160))
    scene.collection.objects.link(sun)
    world = bpy.data.worlds.new("PreviewWorld")
    world.use_nodes = True
    world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.6, 0.6, 0.65, 1)
    world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.8
    scene.world = world
    scene.render.engine = 'BLENDER_EEVEE'
    scene.render.resolution_x, scene.render.resolution_y = size
    scene.render.filepath = os.path.join(out, name + ".png")
    bpy.ops.render.render(write_still=True)
    for o in (cam, sun):
        bpy.data.objects.remove(o)


def merge(name, objects, parent=None):
    """Joins mesh objects (and the meshes below them) into one object called name, in world
    coordinates at the origin, under parent; empties left without children are removed."""
    meshes = []
    for o in objects:
        meshes += [o] if o.type == 'MESH' else []
        meshes += [c for c in o.children_recursive if c.type == 'MESH']
    empties = [o for o in objects if o.type == 'EMPTY']
    bpy.ops.object.select_all(action='DESELECT')
    for o in meshes:
        o.select_set(True)
    bpy.context.view_layer.objects.active = meshes[0]
    bpy.ops.object.parent_clear(type='CLEAR_KEEP_TRANSFORM')
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    bpy.ops.object.join()
    merged = bpy.context.view_layer.objects.active
    merged.name = name
    merged.data.name = name
    for e in empties:
        bpy.data.objects.remove(e)
    if parent is not None:
        merged.parent = parent
    return merged


def flatten():
    """Joins every mesh of the scene into one object named after the scene's root (an empty
    without parent, else the first mesh), its origin at the world origin, where the scripts
    put a model's root: one node with one primitive per material, so the game draws it in
    as few calls as it has materials."""
    if LINEUP:
        return None
    meshes = [o for o in bpy.context.scene.objects if o.type == 'MESH']
    roots = [o for o in bpy.context.scene.objects if o.type == 'EMPTY' and o.parent is None]
    name = roots[0].name if roots else meshes[0].name
    bpy.ops.object.select_all(action='DESELECT')
    for o in meshes:
        o.select_set(True)
    bpy.context.view_layer.objects.active = meshes[0]
    bpy.ops.object.parent_clear(type='CLEAR_KEEP_TRANSFORM')
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    bpy.ops.object.join()
    merged = bpy.context.view_layer.objects.active
    for o in list(bpy.context.scene.objects):
        if o is not merged:
            bpy.data.objects.remove(o)
    merged.name = name
    merged.data.name = name
    # Faces of one material next to each other (one primitive each).
    bpy.ops.object.mode_set(mode='EDIT')
    bpy.ops.mesh.select_all(action='SELECT')
    bpy.ops.mesh.sort_elements(type='MATERIAL', elements={'FACE'})
    bpy.ops.object.mode_set(mode='OBJECT')
    return merged


def make_all(makers, spacing, eye, target):
    """Runs each maker on a fresh scene (each writes its model); in lineup mode builds them
    all in one scene, spacing apart along x, and renders them from a game-coordinate eye."""
    if not LINEUP:
        for make in makers:
            reset()
            make()
        return
    reset()
    for i, make in enumerate(makers):
        before = set(bpy.context.scene.objects)
        make()
        for o in set(bpy.context.scene.objects) - before:
            if o.parent is None:
                o.location = (o.location[0] - spacing * i, o.location[1], o.location[2])
    import mathutils
    scene = bpy.context.scene
    cam = bpy.data.objects.new("LineupCamera", bpy.data.cameras.new("LineupCamera"))
    scene.collection.objects.link(cam)
    cam.location = E(*eye)
    cam.rotation_euler = (mathutils.Vector(E(*target)) - mathutils.Vector(E(*eye))).to_track_quat('-Z', 'Y').to_euler()
    cam.data.lens = 50
    scene.camera = cam
    scene.render.engine = 'BLENDER_WORKBENCH'
    scene.display.shading.light = 'STUDIO'
    scene.display.shading.color_type = 'MATERIAL'
    scene.display.shading.show_specular_highlight = True
    scene.display.shading.background_type = 'VIEWPORT'
    scene.display.shading.background_color = (0.75, 0.75, 0.78)
    scene.render.resolution_x, scene.render.resolution_y = 1200, 500
    scene.render.filepath = LINEUP
    bpy.ops.render.render(write_still=True)


def repaint(keep=(), roughness=0.5):
    """Moves every plain (non-metal, non-glowing, untextured, opaque) part of the scene onto
    one shared "Painted" material, its colour kept per vertex: one draw for all of them.
    Parts were made as separate objects, so no vertex is shared by two colours (colours
    per face corner come out scrambled from the exporter). Materials named in keep stay."""
    painted = material("Painted", (1, 1, 1), roughness=roughness)
    if not painted.node_tree.nodes.get("Vertex Color"):  # so that Blender's own renders show it too
        node = painted.node_tree.nodes.new("ShaderNodeVertexColor")
        node.name = "Vertex Color"
        node.layer_name = "Color"
        painted.node_tree.links.new(node.outputs["Color"], painted.node_tree.nodes["Principled BSDF"].inputs["Base Color"])

    def plain_colour(m):
        if m is None or m.name in keep or not m.use_nodes:
            return None
        bsdf = m.node_tree.nodes.get("Principled BSDF")
        if (bsdf is None or bsdf.inputs["Metallic"].default_value >= 0.5 or bsdf.inputs["Base Color"].is_linked
                or bsdf.inputs["Alpha"].default_value < 1 or sum(bsdf.inputs["Emission"].default_value[:3]) > 0):
            return None
        return tuple(bsdf.inputs["Base Color"].default_value)

    for o in [o for o in bpy.context.scene.objects if o.type == 'MESH']:
        me = o.data
        attr = me.color_attributes.get("Color") or me.color_attributes.new("Color", 'FLOAT_COLOR', 'POINT')
        for d in attr.data:
            d.color = (1.0, 1.0, 1.0, 1.0)
        colours = [plain_colour(m) for m in me.materials]
        if any(c is not None for c in colours):
            if painted.name not in me.materials:
                me.materials.append(painted)
            slot = list(me.materials).index(painted)
            for poly in me.polygons:
                c = colours[poly.material_index] if poly.material_index < len(colours) else None
                if c is not None:
                    for v in poly.vertices:
                        attr.data[v].color = c
                    poly.material_index = slot
        me.color_attributes.active_color = attr
        # Drop the slots no face uses any more.
        used = {p.material_index for p in me.polygons}
        for idx in reversed(range(len(me.materials))):
            if idx not in used:
                me.materials.pop(index=idx)  # faces past it move down with it
